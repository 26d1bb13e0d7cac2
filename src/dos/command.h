// Running command lines without a shell: word splitting, one redirection, DEL, PATH search,
// and what each program may reach.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dos/file_system.h"
#include "dos/files.h"
#include "host/confinement.h"
#include "host/screen.h"

namespace tarvo {

// What a program may touch besides its own file and the system's libraries; DOS paths.
// Nothing named: the current directory, read and written.
struct Reach {
  std::vector<std::string> read_write;  // directories
  std::vector<std::string> read;        // directories
  std::optional<std::string> report;    // the one file it writes outside them
  bool scratch = false;                 // a private temporary directory, in TMPDIR
  bool virus_database = false;          // the scanner's database and configuration
};

// The directories the settings name, for the job's own confinement, the programs' log
// and their limits.
struct JobPlaces {
  std::string job_dir;                  // DOS; the programs' log tarvo.prg is kept here
  std::vector<std::string> read;        // DOS directories the job only reads
  std::vector<std::string> read_write;  // DOS directories it writes
  double least_free_kilobytes = 0;      // no program may write the disk below it
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs one command line and waits for it; its outcome is not looked at, but a
  // program stopped by its limits is noted for the job log.
  virtual void run(const std::string& command_line, const Reach& reach) = 0;
  // Once the settings are read: the job confines itself to its places.
  virtual void settle(const JobPlaces&) {}
  // "7plus C:\... -y -k: stopped, ..." for each program stopped in this run.
  virtual std::vector<std::string> stopped() const { return {}; }
  // Which protection is in force; empty where none is asked for (tests).
  virtual std::string protection() const { return ""; }
};

struct ParsedCommand {
  std::vector<std::string> words;
  std::optional<std::string> redirect;  // "NUL" or a DOS path
};
// Words split at blanks; a double-quoted run keeps its blanks and loses its quotes, as
// file names never hold a double quote.
ParsedCommand parse_command(const std::string& line);
// A word as a command line carries it: quoted when it holds a blank, as a file name may.
std::string command_word(const std::string& word);

bool is_dos_path(const std::string& word);

// Where programs are looked for: the program directory first (when there is one), then
// the absolute entries of the search path (PATH) only.
struct ProgramSearch {
  std::optional<HostPath> program_dir;
  std::string search_path;
};
// A program by its bare name: in each place the exact name first, then ignoring letter
// case (the one lookup of the file system's names). A name holding a / is none.
std::optional<HostPath> find_program(FileIo& io, const std::string& program_name, const ProgramSearch& where);

// The largest file a 7PLUS decoder ever needs to write: 255 parts of 512 lines of 62
// bytes make 8,094,720 bytes; the format's size field has 7 digits.
constexpr uint64_t kProgramFileBytes = 16ULL << 20;
constexpr uint64_t kProgramCpuSeconds = 300;
// ClamAV's full database takes over a gigabyte; the decoder needs a few megabytes.
constexpr uint64_t kProgramMemoryBytes = 4ULL << 30;

class HostCommandRunner : public CommandRunner {
 public:
  HostCommandRunner(FileSystem& fs, Files& files, Screen& screen,
                    std::optional<std::string> program_dir = {})
      : fs_(fs), files_(files), screen_(screen), program_dir_(std::move(program_dir)) {}
  void run(const std::string& command_line, const Reach& reach) override;
  void settle(const JobPlaces& places) override;
  std::vector<std::string> stopped() const override { return stopped_; }
  std::string protection() const override;

 private:
  void del(const ParsedCommand& command);
  // Host grants of a reach; a path that cannot be resolved grants nothing.
  void grant(std::vector<Grant>& grants, const std::string& dos_dir, Access access);
  std::vector<Grant> grants_for(const Reach& reach, const std::string& program);
  uint64_t file_limit();
  FileSystem& fs_;
  Files& files_;
  Screen& screen_;
  ProgramSearch search() const;
  std::optional<std::string> program_dir_;
  std::optional<HostPath> log_;  // tarvo.prg
  std::string job_dir_;             // host
  double least_free_kilobytes_ = 0;
  bool settled_ = false, job_confined_ = false;
  RuleSources rule_sources_;
  std::vector<std::string> stopped_;
};

}  // namespace tarvo

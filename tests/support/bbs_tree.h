// A BBS laid out on a temporary directory tree, and runs of the real tarvo binary on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/dirmes_record.h"
#include "support/temp_dir.h"

namespace tarvo::testing {

// Which 7plus the job finds: the stand-in that records its calls and fails on the names it
// is told, or the project's own codec. Both runs find the stand-in SCAN.
enum class Decoder { Recording, Codec };

// Drive C is the tree's root: C:\FBB\SYSTEM\DIRMES.SYS, C:\FBB\MAIL\MAILn\, the job in
// C:\TARVO with its parts in C:\TARVO\PARTS and decoded files in C:\TARVO\DECODED.
// Host names are in lower case, as LinFBB writes them.
class BbsTree {
 public:
  explicit BbsTree(int record_length = 194, Decoder decoder = Decoder::Recording);

  fs::path root() const { return dir_.path(); }
  fs::path job() const { return root() / "tarvo"; }
  fs::path parts() const { return job() / "parts"; }
  fs::path decoded() const { return job() / "decoded"; }
  fs::path mail() const { return root() / "fbb" / "mail"; }
  fs::path dirmes() const { return root() / "fbb" / "system" / "dirmes.sys"; }
  fs::path import_file() const { return mail() / "mail.in"; }
  // The calls of the stand-ins, one line each, taken from the programs' log after each run.
  fs::path log() const { return root() / "commands.log"; }
  // The programs' console output, as the job keeps it.
  fs::path program_log() const { return job() / "tarvo.prg"; }
  // Runs start tarvo behind these words, e.g. prlimit with lower limits for it.
  std::vector<std::string> launcher;
  // What the job finds on its standard input: keys a sysop typed at the console. The
  // programs it starts must never read them.
  fs::path console_input() const { return root() / "console-input.txt"; }

  // Settings 1 to 12; write_settings() puts them into tarvo.cfg.
  std::vector<std::string> settings;
  void write_settings();
  void set_pointer(const std::string& content);

  // Directory records appended to DIRMES.SYS, many in one write; add_message adds the
  // message file for its record as well.
  void add_record(char kind, int64_t number, const std::string& sender);
  void add_records(const std::vector<DirmesRecord>& records);
  void add_message(int64_t number, const std::string& sender, const std::string& body,
                   char kind = 'P');

  // The environment of a run: drive C, the decoder and scanner chosen by the Decoder as
  // the program directory (TARVO_PROGRAMS) and first on PATH,
  // their log, HOME in the tree, and nothing of the test's own environment but the
  // sanitizers' settings. extra adds to it or replaces.
  Environment environment(const Environment& extra = {}) const;

  using Result = ChildProcess::Result;
  static constexpr std::chrono::seconds kRunTimeout{30};
  // Runs tarvo in the job's directory, as cron does: no shell, no terminal. Its standard
  // error comes apart from the console, in Result::errors.
  // args go after the program's name.
  Result run(const Environment& extra = {}, const std::vector<std::string>& args = {}) const;
  fs::path errors_file() const { return root() / "stderr.txt"; }
  // Starts tarvo the same way without waiting for it.
  std::unique_ptr<ChildProcess> start(const Environment& extra = {}) const;

  std::string read(const fs::path& file) const { return read_bytes(file); }

 private:
  TempDir dir_;
  int record_length_;
  fs::path programs_;
};

// A file of the project's test data (tests/data), byte for byte.
std::string test_data(const std::string& name);
// LF line ends made CR LF, as the job writes every line.
std::string crlf(const std::string& lf_text);

// The error report the job posts from the tree's settings, with the ERR file's lines as body.
std::string error_report(const std::string& to, const std::string& err, const std::string& body);
// The messages of an import file, each up to and with its "/EX" line, the way the BBS
// reads them; a last piece without one comes as it is.
std::vector<std::string> import_messages(const std::string& bytes);

// The postings in the import file before the job report at its end.
std::string reports_in(const BbsTree& bbs);

// The names in a directory of the tree in byte order.
std::vector<std::string> files_in(const fs::path& dir);
// Every path below the tree's root with each file's bytes, in order: a run that should
// change nothing must leave it the same. The paths for which left_out holds are not in it.
std::vector<std::string> snapshot(const BbsTree& bbs,
                                  const std::function<bool(const fs::path&)>& left_out = {});

// Dates, times and free kilobytes replaced by fixed marks, so whole outputs can be compared.
std::string masked(const std::string& text);

}  // namespace tarvo::testing

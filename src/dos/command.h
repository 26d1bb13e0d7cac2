// Running command lines without a shell: word splitting, one redirection, DEL, PATH search.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dos/file_system.h"
#include "dos/files.h"
#include "host/screen.h"

namespace tarvo {

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs one command line and waits for it; its outcome is not looked at.
  virtual void run(const std::string& command_line) = 0;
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

// The program directory first (when there is one), then the absolute PATH entries only;
// in each the exact name first, then ignoring letter case.
std::optional<std::string> find_program(const std::string& name, const std::string& path,
                                        const std::optional<std::string>& program_dir = {});

class HostCommandRunner : public CommandRunner {
 public:
  HostCommandRunner(FileSystem& fs, Files& files, Screen& screen,
                    std::optional<std::string> program_dir = {})
      : fs_(fs), files_(files), screen_(screen), program_dir_(std::move(program_dir)) {}
  void run(const std::string& command_line) override;

 private:
  void del(const ParsedCommand& command);
  FileSystem& fs_;
  Files& files_;
  Screen& screen_;
  std::optional<std::string> program_dir_;
};

}  // namespace tarvo

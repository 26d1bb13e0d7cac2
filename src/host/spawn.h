// Starting one program and waiting for it: its descriptors, environment, limits and
// confinement set between fork and exec, and how it ended.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/confinement.h"

namespace tarvo {

struct Limits {
  uint64_t cpu_seconds = 0;    // SIGXCPU at this, SIGKILL a second later
  uint64_t file_bytes = 0;     // SIGXFSZ past it
  uint64_t memory_bytes = 0;   // address space; 0: none (sanitizer builds reserve terabytes)
  uint64_t wall_seconds = 0;   // killed with all it started past it: four times the CPU time
};

// The limits in force: each documented value, or lower where the job was given a lower
// one (ulimit -t, -f, -v): a program never gets more than the job has.
Limits lowered_to_own(Limits wanted);

struct SpawnRequest {
  std::string program;              // host path
  std::vector<std::string> argv;    // argv[0] included
  std::vector<std::string> env;     // NAME=value, the whole environment
  std::optional<std::string> stdout_file;  // created or emptied; else stdout goes to output_fd
  int output_fd = -1;               // stdout (unless stdout_file) and stderr
  const Ruleset* ruleset = nullptr; // with or without Landlock, the child is always confined
  Limits limits;
};

enum class Stop { None, CpuTime, FileSize, WallTime, Signal };

struct SpawnOutcome {
  Stop stop = Stop::None;
  int status = 0;  // the exit status, when it ended by itself
  int signal = 0;  // the signal that ended it
};

// Fails with error 7 when there is no memory or no process slot left, error 5 for any
// other failure to start; a program that cannot be executed ends with status 127.
SpawnOutcome spawn_and_wait(const SpawnRequest& request);

// The environment variables a program gets from the job's own: the ones named in the
// README (time zone, language, PATH's absolute entries, TARVO_* and the sanitizers').
std::vector<std::string> clean_environment(const std::vector<std::string>& extra = {});

// A fresh directory of its own for one program, removed with what it holds.
class TempDirectory {
 public:
  explicit TempDirectory(const std::string& parent);  // fails with the host's error
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The empty file a program's ruleset can name before the program makes it; a link in
// its place is refused with 75.
void create_empty_file(const std::string& host_path);
// Removes that file when the program never wrote it.
void remove_if_untouched(const std::string& host_path);

// The job's PATH, where programs are looked up.
std::string search_path();

// A descriptor of a file in memory that collects a program's console output.
UniqueFd output_buffer();
// The last `limit` bytes of that output.
std::string output_tail(int fd, size_t limit);

}  // namespace tarvo

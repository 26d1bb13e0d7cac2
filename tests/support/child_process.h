// A program run the way cron runs the job: no shell, an explicit environment, its own
// process group, and a deadline after which it is killed with everything it started.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tarvo::testing {

using Environment = std::map<std::string, std::string>;

class ChildProcess {
 public:
  // argv[0] is the program's path; stdout and stderr are collected together, unless
  // stderr_file is given: standard error then goes there.
  ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& dir,
               const Environment& env, const std::filesystem::path& stdin_file = "/dev/null",
               const std::filesystem::path& stderr_file = {});
  // Kills the process group if the program still runs: no test leaves one behind.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Collects output until it holds text; false when the program ended or the time ran
  // out first.
  bool wait_for_output(const std::string& text, std::chrono::milliseconds timeout);

  struct Result {
    int status = -1;  // the exit status; -1 when the program was killed or ended by a signal
    bool timed_out = false;
    std::string output;
    std::string errors;  // standard error, when it was kept apart
  };
  // Collects output until the program ends; past the timeout it is killed.
  Result wait(std::chrono::milliseconds timeout);
  // Sends the signal to the program alone, as a sysop's kill or a machine going down does.
  void signal(int number);

 private:
  enum class Read { Data, Nothing, End };
  // Reads what is there, waiting until the deadline at most.
  Read read_some(std::chrono::steady_clock::time_point deadline);
  void kill_group();

  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string output_;
};

// Runs a program to its end (or its timeout) and returns what it did; a timeout is also
// reported as a test failure.
ChildProcess::Result run_program(const std::vector<std::string>& argv,
                                 const std::filesystem::path& dir, const Environment& env,
                                 std::chrono::milliseconds timeout,
                                 const std::filesystem::path& stdin_file = "/dev/null",
                                 const std::filesystem::path& stderr_file = {});

// The sanitizers' settings of the test's own environment, for the programs it runs.
Environment sanitizer_settings();

}  // namespace tarvo::testing

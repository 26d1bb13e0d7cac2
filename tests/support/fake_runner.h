// A command runner that records the command lines it was given, with the directory each ran in.
#pragma once

#include <string>
#include <vector>

#include "dos/command.h"
#include "dos/file_system.h"

namespace tarvo::testing {

class FakeCommandRunner : public CommandRunner {
 public:
  explicit FakeCommandRunner(const FileSystem& fs) : fs_(fs) {}
  void run(const std::string& line, const Reach&) override {
    ran.push_back(line + " @ " + fs_.current_dir().str());
  }
  std::vector<std::string> ran;

 private:
  const FileSystem& fs_;
};

}  // namespace tarvo::testing

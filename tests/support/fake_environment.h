// An environment a test sets: the variables it names and nothing else; the current
// directory and the file clock stay the process's unless the test sets them.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "host/environment.h"

namespace tarvo::testing {

class FakeEnvironment : public Environment {
 public:
  std::optional<std::string> variable(const std::string& name) const override {
    auto it = variables.find(name);
    if (it == variables.end() || it->second.empty()) return std::nullopt;
    return it->second;
  }
  HostPath current_dir() const override { return start ? *start : Environment::current_dir(); }
  int64_t file_clock_second() const override {
    return file_clock ? *file_clock : Environment::file_clock_second();
  }

  std::map<std::string, std::string> variables;
  std::optional<HostPath> start;
  std::optional<int64_t> file_clock;
};

}  // namespace tarvo::testing

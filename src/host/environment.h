// What the job learns of its own process: the environment's variables, the directory it
// was started in, and the coarse clock the host stamps file times from. A test puts an
// environment of its own in its place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/host_path.h"

namespace tarvo {

class Environment {
 public:
  virtual ~Environment() = default;
  // A variable's value; an empty one is taken for none, as nothing the job reads has a
  // meaning when empty.
  virtual std::optional<std::string> variable(const std::string& name) const;
  // The process's current directory; "/" when the host cannot tell it.
  virtual HostPath current_dir() const;
  // The second of the clock file times are taken from (it runs behind the fine clock).
  virtual int64_t file_clock_second() const;
};

// The process's own.
const Environment& host_environment();

}  // namespace tarvo

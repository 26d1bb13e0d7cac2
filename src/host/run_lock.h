// One run at a time: an exclusive lock on a file in the start directory, held for the whole run.
#pragma once

#include <string>

#include "host/handles.h"

namespace tarvo {

class RunLock {
 public:
  // False when another run holds it. A lock file that cannot be made at all is no
  // reason to refuse a run: the job then goes on without it.
  bool take(const std::string& host_path);

 private:
  UniqueFd fd_;  // the kernel drops the lock with the descriptor
};

}  // namespace tarvo

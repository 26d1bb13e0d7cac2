// One run at a time: an exclusive lock on a file in the start directory, held for the whole run.
#pragma once

#include <string>

namespace tarvo {

class RunLock {
 public:
  RunLock() = default;
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  // False when another run holds it. A lock file that cannot be made at all is no
  // reason to refuse a run: the job then goes on without it.
  bool take(const std::string& host_path);

 private:
  int fd_ = -1;
};

}  // namespace tarvo

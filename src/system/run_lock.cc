// flock on the run lock file; the kernel drops it when the process ends, however it ends.
#include "system/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace tarvo {

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool RunLock::take(const std::string& host_path) {
  fd_ = ::open(host_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return true;
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  bool held = errno == EWOULDBLOCK;
  ::close(fd_);
  fd_ = -1;
  return !held;
}

}  // namespace tarvo

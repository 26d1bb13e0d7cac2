// flock on the run lock file; the kernel drops it when the process ends, however it ends.
#include "host/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace tarvo {

bool RunLock::take(const std::string& host_path) {
  UniqueFd fd(::open(host_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!fd) return true;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
  fd_ = std::move(fd);
  return true;
}

}  // namespace tarvo

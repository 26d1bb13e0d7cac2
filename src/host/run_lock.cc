// flock on the run lock file; the kernel drops it when the process ends, however it ends.
#include "host/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "basic/error.h"

namespace tarvo {

bool RunLock::take(FileIo& io, const HostPath& path) {
  IoFd fd(io, io.open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  if (!fd) {
    if (errno == ELOOP || errno == ENXIO) fail(Error::PathFileAccess);
    return true;
  }
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
  fd_ = std::move(fd);
  return true;
}

}  // namespace tarvo

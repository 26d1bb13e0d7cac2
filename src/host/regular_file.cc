// Regular files only: a FIFO named like the job's file would hang the run, and every later
// run behind the run lock.
#include "host/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "basic/error.h"
#include "host/host_error.h"

namespace tarvo {

IoFd open_regular_file(FileIo& io, const HostPath& host, int flags, LastLink last_link, struct stat* found) {
  bool truncate = (flags & O_TRUNC) != 0;
  int opening = (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (last_link == LastLink::Refuse) opening |= O_NOFOLLOW;
  int fd;
  do {
    fd = io.open(host, opening, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // ENXIO: a FIFO without a reader, or a socket; ELOOP under O_NOFOLLOW: a link.
    if (errno == ENXIO || (errno == ELOOP && last_link == LastLink::Refuse))
      fail(Error::PathFileAccess);
    return {};
  }
  IoFd held(io, fd);  // closed again on every refusal and failure below
  struct stat st;
  if (io.fstat(fd, st) != 0) fail_host(errno);
  if (!S_ISREG(st.st_mode)) fail(Error::PathFileAccess);
  if (truncate && io.ftruncate(fd, 0) != 0) fail_host(errno);
  if (found) *found = st;
  return held;
}

}  // namespace tarvo

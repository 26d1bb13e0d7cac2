// Regular files only: a FIFO named like the job's file would hang the run, and every later
// run behind the run lock.
#include "host/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "basic/error.h"
#include "host/handles.h"
#include "host/host_error.h"

namespace tarvo {

int open_regular_file(const std::string& host, int flags, LastLink last_link, struct stat* found) {
  bool truncate = (flags & O_TRUNC) != 0;
  int opening = (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (last_link == LastLink::Refuse) opening |= O_NOFOLLOW;
  int fd;
  do {
    fd = ::open(host.c_str(), opening, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // ENXIO: a FIFO without a reader, or a socket; ELOOP under O_NOFOLLOW: a link.
    if (errno == ENXIO || (errno == ELOOP && last_link == LastLink::Refuse))
      fail(Error::PathFileAccess);
    return -1;
  }
  UniqueFd held(fd);  // closed again on every refusal and failure below
  struct stat st;
  if (::fstat(fd, &st) != 0) fail_host(errno);
  if (!S_ISREG(st.st_mode)) fail(Error::PathFileAccess);
  if (truncate && ::ftruncate(fd, 0) != 0) fail_host(errno);
  if (found) *found = st;
  held.release();
  return fd;
}

}  // namespace tarvo

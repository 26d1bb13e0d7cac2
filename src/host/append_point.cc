// Where an append begins: at the first end-of-file mark among a file's last 128 bytes.
#include "host/append_point.h"

#include <sys/stat.h>

#include <cerrno>

#include "host/host_error.h"
#include "host/host_io.h"

namespace tarvo {

AppendPoint append_point(FileIo& io, int fd) {
  struct stat st;
  if (io.fstat(fd, st) != 0) fail_host(errno);
  AppendPoint point;
  point.size = st.st_size;
  off_t tail = point.size > 128 ? point.size - 128 : 0;
  std::string last(static_cast<size_t>(point.size - tail), '\0');
  ssize_t n = read_all_at(io, fd, last, tail);
  if (n < 0) fail_host(errno);
  last.resize(static_cast<size_t>(n));
  auto mark = last.find('\x1a');
  point.at = mark == std::string::npos ? point.size : tail + static_cast<off_t>(mark);
  if (mark != std::string::npos) point.overwritten = last.substr(mark);
  return point;
}

}  // namespace tarvo

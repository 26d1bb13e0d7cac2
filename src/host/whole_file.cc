// Whole-file replacement by a flushed temporary file renamed over the old one.
#include "host/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "basic/error.h"
#include "host/handles.h"
#include "host/host_error.h"
#include "host/host_io.h"
#include "host/regular_file.h"

namespace tarvo {

std::optional<std::string> read_whole(const std::string& host_path) {
  UniqueFd fd(open_regular_file(host_path, O_RDONLY));
  if (!fd) {
    if (errno == ENOENT) return std::nullopt;
    fail_host(errno);
  }
  std::string bytes;
  std::string block(65536, '\0');
  for (;;) {
    ssize_t n = ::read(fd.get(), block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_host(errno);
    if (n == 0) return bytes;
    bytes.append(block, 0, static_cast<size_t>(n));
  }
}

void replace_whole(const std::string& host_path, const std::string& contents) {
  if (contents.empty()) {
    if (::unlink(host_path.c_str()) != 0 && errno != ENOENT) fail_host(errno);
    return;
  }
  std::string temporary = host_path + ".new";
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd) fail_host(errno, Error::PathNotFound);
  int failure = write_all(fd.get(), contents);
  if (failure == 0 && ::fsync(fd.get()) != 0) failure = errno;
  if (failure == 0 && ::close(fd.release()) != 0) failure = errno;
  if (failure == 0 && ::rename(temporary.c_str(), host_path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(temporary.c_str());
    fail_host(failure);
  }
}

}  // namespace tarvo

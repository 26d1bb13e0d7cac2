// Whole reads and writes on host descriptors.
#include "host/host_io.h"

#include <cerrno>

namespace tarvo {

namespace {

// Carries a whole buffer through calls that may move only part of it. Both writers share
// write_loop, the reader has a loop of its own, and each goes on from the count done so far.
template <typename Transfer>
int write_loop(std::string_view bytes, Transfer transfer) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = transfer(bytes.data() + done, bytes.size() - done, done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // A zero count sets no errno, and trying again could loop forever.
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

int write_all(FileIo& io, int fd, std::string_view bytes) {
  return write_loop(bytes, [&io, fd](const char* data, size_t size, size_t) { return io.write(fd, data, size); });
}

int write_all_at(FileIo& io, int fd, std::string_view bytes, off_t at) {
  return write_loop(bytes, [&io, fd, at](const char* data, size_t size, size_t done) {
    // With at 100 and 30 bytes already out, the next write lands at 130.
    return io.pwrite(fd, data, size, at + static_cast<off_t>(done));
  });
}

ssize_t read_all_at(FileIo& io, int fd, std::string& out, off_t at) {
  size_t done = 0;
  // The size of out on entry is the amount asked for; it is not shrunk on a short read, so the
  // caller cuts it to the returned count.
  while (done < out.size()) {
    ssize_t n = io.pread(fd, out.data() + done, out.size() - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace tarvo

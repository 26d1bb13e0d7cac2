// Host handles that close themselves: file descriptors and directory streams.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <unistd.h>

#include <memory>

namespace tarvo {

// A descriptor that closes itself, through its Closer: the one move and close rule of
// every descriptor the job holds, whoever closes it.
template <class Closer>
class OwnedFd {
 public:
  OwnedFd() = default;
  OwnedFd(Closer closer, int fd) : closer_(closer), fd_(fd) {}
  ~OwnedFd() { reset(); }
  OwnedFd(OwnedFd&& other) noexcept : closer_(other.closer_), fd_(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
      reset();
      closer_ = other.closer_;
      fd_ = other.release();
    }
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset() {
    if (fd_ >= 0) closer_(fd_);
    fd_ = -1;
  }
  // The close whose result counts (a write-back failure shows here): 0 or an errno.
  int close_checked() {
    if (fd_ < 0) return 0;
    int r = closer_(release());
    return r == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  Closer closer_{};
  int fd_ = -1;
};

struct SystemClose {
  int operator()(int fd) const { return ::close(fd); }
};

class UniqueFd : public OwnedFd<SystemClose> {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : OwnedFd({}, fd) {}
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

}  // namespace tarvo

// Host descriptors and directory streams owned by one object and closed with it.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <utility>

namespace tarvo {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and tells how: 0, or -1 with errno set; a closed one gives 0.
  int close() { return fd_ < 0 ? 0 : ::close(std::exchange(fd_, -1)); }
  void reset() { close(); }

 private:
  int fd_ = -1;
};

class DirStream {
 public:
  explicit DirStream(const char* path) : dir_(::opendir(path)) {}
  DirStream(const DirStream&) = delete;
  DirStream& operator=(const DirStream&) = delete;
  ~DirStream() {
    if (dir_) ::closedir(dir_);
  }

  bool valid() const { return dir_ != nullptr; }
  dirent* next() { return ::readdir(dir_); }

 private:
  DIR* dir_;
};

}  // namespace tarvo

// Free disk space of the file system holding the current directory.
#pragma once

#include <cstdint>
#include <string>

namespace tarvo {

// What the job asks of the host's disks; tests put a disk of their own in its place.
class DiskSpace {
 public:
  virtual ~DiskSpace() = default;
  virtual float free_space() = 0;  // bytes, rounded to single precision
};

class HostDiskSpace final : public DiskSpace {
 public:
  explicit HostDiskSpace(std::string dir = ".") : dir_(std::move(dir)) {}
  // A file system that cannot tell fails with the host's error, never reads as full.
  float free_space() override;

 private:
  std::string dir_;
};

// Free kilobytes in 64 bits: the bytes rounded to a whole number, divided by 1024.
int64_t free_kilobytes(float bytes);

}  // namespace tarvo

// Free space from statvfs: available blocks times fragment size.
#include "host/disk_free.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "host/host_error.h"

namespace tarvo {

float HostDiskSpace::free_space() {
  struct statvfs fs{};
  if (::statvfs(dir_.c_str(), &fs) != 0) fail_host(errno, Error::PathNotFound);
  // f_bavail counts the blocks open to unprivileged users, in units of f_frsize; multiplying in
  // floating point avoids integer overflow.
  long double bytes = static_cast<long double>(fs.f_bavail) * static_cast<long double>(fs.f_frsize);
  return static_cast<float>(bytes);
}

int64_t free_kilobytes(float bytes) {
  // Halves go to the even number in the default rounding mode: 2047.5 becomes 2048, thus 2
  // kilobytes, while 2047 gives 1.
  double whole = std::nearbyint(static_cast<double>(bytes));
  return static_cast<int64_t>(whole) / 1024;
}

}  // namespace tarvo

// Free space from statvfs: available blocks times fragment size.
#include "system/disk_free.h"

#include <sys/statvfs.h>

#include <cmath>

namespace tarvo {

float free_space() {
  struct statvfs fs{};
  if (::statvfs(".", &fs) != 0) return 0.0f;
  long double bytes = static_cast<long double>(fs.f_bavail) * static_cast<long double>(fs.f_frsize);
  return static_cast<float>(bytes);
}

int64_t free_kilobytes(float bytes) {
  double whole = std::nearbyint(static_cast<double>(bytes));
  return static_cast<int64_t>(whole) / 1024;
}

}  // namespace tarvo

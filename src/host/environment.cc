// The process's environment, current directory and file clock.
#include "host/environment.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace tarvo {

std::optional<std::string> Environment::variable(const std::string& name) const {
  const char* value = std::getenv(name.c_str());
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

HostPath Environment::current_dir() const {
  std::string here;
  // Given no buffer, the C library allocates one long enough for the path, which must be freed
  // once copied.
  if (char* p = ::getcwd(nullptr, 0)) {
    here = p;
    std::free(p);
  }
  return HostPath(here.empty() ? "/" : here);
}

int64_t Environment::file_clock_second() const {
  // Zeroed first, so a failed clock call yields second 0 rather than a stray value.
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now.tv_sec;
}

const Environment& host_environment() {
  // Built at the first call and shared by every caller afterwards.
  static const Environment host;
  return host;
}

}  // namespace tarvo

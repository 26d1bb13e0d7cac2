/*
 * Scans the variable's comma-separated entries afresh at each call and sleeps for the first that
 * matches.
 */
#include "host/test_pause.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace tarvo {

void test_pause(const char* point) {
  const char* setting = std::getenv("TARVO_TEST_PAUSE");
  if (!setting) return;
  std::string all = setting, wanted = std::string(point) + ":";
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find(',', at);
    if (end == std::string::npos) end = all.size();
    // The colon in wanted keeps a point from matching a longer name that begins with it.
    if (all.compare(at, wanted.size(), wanted) == 0) {
      long ms = std::strtol(all.c_str() + at + wanted.size(), nullptr, 10);
      timespec left{ms / 1000, (ms % 1000) * 1000000};
      // A signal leaves the unslept time in left, so the next turn sleeps only the rest.
      while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
      }
      return;
    }
    at = end + 1;
  }
}

}  // namespace tarvo

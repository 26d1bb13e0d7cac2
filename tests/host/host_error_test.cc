/*
 * Checks the translation of host errno values into the job's error numbers: ENOENT takes the
 * number the caller passes for something missing, 53 or 76 here, while the other values shown
 * override it.
 */
#include "host/host_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tarvo {
namespace {

TEST(HostError, FailuresAsTheJobNumbersThem) {
  struct Case {
    int host;
    int missing;
    int number;
  } cases[] = {
      {ENOENT, 53, 53}, {ENOENT, 76, 76}, {ENOTDIR, 53, 76}, {EACCES, 53, 75}, {EPERM, 53, 75},
      {EROFS, 53, 70},  {ENOSPC, 53, 61}, {EDQUOT, 53, 61},  {EMFILE, 53, 67}, {ENFILE, 53, 67},
      {EIO, 53, 57},    {ENAMETOOLONG, 53, 64}, {ENXIO, 53, 68}, {ELOOP, 53, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(static_cast<int>(error_for_host(c.host, Error{c.missing})), c.number);
  }
}

}  // namespace
}  // namespace tarvo

#include <gtest/gtest.h>

#include "housekeeping/disk_guard.h"
#include "housekeeping/purge.h"
#include "housekeeping/virus_check.h"
#include "system/day_number.h"
#include "system/disk_free.h"

namespace tarvo {
namespace {

TEST(DiskGuard, LimitBoundary) {
  struct Case {
    int64_t kilobytes;
    double limit;
    bool low;
  } cases[] = {{100, 100, false}, {99, 100, true},  {100, 100.5, true}, {101, 100.5, false},
               {0, 0, false},     {0, 1, true},     {5, -3, false},     {3000000, 2000000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kilobytes) + " vs " + std::to_string(c.limit));
    EXPECT_EQ(space_too_low(c.kilobytes, c.limit), c.low);
  }
}

TEST(DiskGuard, FreeKilobytesIn64Bits) {
  struct Case {
    float bytes;
    int64_t kilobytes;
  } cases[] = {{2047, 1}, {1023, 0}, {0, 0}, {20480000, 20000}, {2147450880.0f, 2097120},
               {8.012345e10f, 78245560}, {1.5f, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(free_kilobytes(c.bytes), c.kilobytes);
  }
}

TEST(Purge, DeadlinesRoundHalfToEven) {
  ASSERT_EQ(day_number("01-01-2000"), 730500);  // even
  ASSERT_EQ(day_number("12-31-1999"), 730499);  // odd
  EXPECT_EQ(purge_deadline("01-01-2000", 2.5), 730502);
  EXPECT_EQ(purge_deadline("12-31-1999", 2.5), 730502);
  EXPECT_EQ(purge_deadline("01-01-2000", 7), 730507);
  EXPECT_EQ(purge_deadline("01-01-2000", -1), 730499);
  EXPECT_EQ(purge_deadline("01-01-2000", 0.4), 730500);
}

TEST(VirusCheck, CleanResultLine) {
  struct Case {
    const char* line;
    bool clean;
  } cases[] = {
      {" No viruses found.", true},
      {"-No viruses found. in 3 files", true},
      {"No viruses found.", false},
      {"  No viruses found.", false},
      {"No viruses found. No viruses found.", false},
      {" no viruses found.", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(is_clean_result_line(c.line), c.clean);
  }
}

}  // namespace
}  // namespace tarvo

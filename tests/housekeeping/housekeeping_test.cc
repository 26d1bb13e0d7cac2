/*
 * Checks the housekeeping rules that decide whether the job may go on: enough free disk space, the
 * day before which files are purged, and the line by which a virus scan reports nothing found. The
 * plain functions are tried with values at their limits. The disk guard also runs on the test
 * platform, where the free space is set by hand and the warning is read back from the import file.
 */
#include <gtest/gtest.h>

#include "housekeeping/disk_guard.h"
#include "housekeeping/purge.h"
#include "housekeeping/virus_check.h"
#include "basic/day_number.h"
#include "support/errors.h"
#include "support/platform_fixture.h"
#include "host/disk_free.h"

namespace tarvo::testing {
namespace {

// Low means strictly below the limit, so 100 against 100 is enough. The limit keeps its fraction:
// 100 is low against 100.5. With a limit of zero or less no free space is low.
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

// Bytes are divided by 1024 and the fraction dropped, so 2047 gives 1. Large values carry the
// rounding of a float: 8.012345e10 is held as 80123453440, which is exactly 78245560 kilobytes.
// Such byte counts do not fit in 32 bits.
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

class DiskGuardRun : public PlatformTest {
 protected:
  void SetUp() override {
    state.setting(Setting::SysopCall) = "QQ0SYS";
    state.setting(Setting::SysopName) = "Sysop";
    state.setting(Setting::LeastFreeKilobytes) = "10000";
    state.setting(Setting::ImportFile) = at("mail.in").string();
  }
};

// 10240000 bytes are exactly 10000 kilobytes and pass without a notice. One byte less rounds down
// to 9999 and is low. The notice gives the free space in bytes, rounded for printing, so 10239999
// shows as 1.024E+07.
TEST_F(DiskGuardRun, TheWarningBelowTheLimit) {
  disk.bytes = 10000 * 1024;
  EXPECT_FALSE(disk_space_low(state, p));
  EXPECT_FALSE(fs::exists(at("mail.in")));
  disk.bytes = 10000 * 1024 - 1;
  EXPECT_TRUE(disk_space_low(state, p));
  EXPECT_EQ(read_bytes(at("mail.in")),
            "SP QQ0SYS < TARVO\r\n*** TARVO WARNING : DISK SPACE ***\r\n\r\nHello Sysop,\r\n\r\n"
            "Error on 12-22-2026 14:06:03\r\n"
            "Tarvo is disabled due to low disk space. ( 1.024E+07 )\r\n/EX\r\n");
}

// A failed reading must come out as error 76, without the low-space notice. The real HostDiskSpace
// is then held to the same error for a missing directory.
TEST_F(DiskGuardRun, AFreeSpaceThatCannotBeReadIsAnErrorNotALowDisk) {
  disk.failure = Error::PathNotFound;
  EXPECT_EQ(error_of([&] { disk_space_low(state, p); }), 76);
  EXPECT_FALSE(fs::exists(at("mail.in")));
  HostDiskSpace missing(at("nowhere").string());
  EXPECT_EQ(error_of([&] { missing.free_space(); }), 76);
  EXPECT_GT(HostDiskSpace(tmp.path().string()).free_space(), 0);
}

// A half goes to the even day: 730500 + 2.5 and 730499 + 2.5 both come to 730502, though the
// starting days differ. Negative days move the deadline back.
TEST(Purge, DeadlinesRoundHalfToEven) {
  ASSERT_EQ(day_number("01-01-2000"), 730500);  // even
  ASSERT_EQ(day_number("12-31-1999"), 730499);  // odd
  EXPECT_EQ(purge_deadline("01-01-2000", 2.5), 730502);
  EXPECT_EQ(purge_deadline("12-31-1999", 2.5), 730502);
  EXPECT_EQ(purge_deadline("01-01-2000", 7), 730507);
  EXPECT_EQ(purge_deadline("01-01-2000", -1), 730499);
  EXPECT_EQ(purge_deadline("01-01-2000", 0.4), 730500);
}

// The phrase must start at the second character, whatever the first one is, and text may follow
// it. No blank or two blanks in front, or other letter case, is not clean.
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
}  // namespace tarvo::testing

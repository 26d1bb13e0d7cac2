#include "bbsmail/import_message.h"

#include <gtest/gtest.h>

#include "support/errors.h"
#include "support/platform_fixture.h"

namespace tarvo::testing {
namespace {

class ImportMessageTest : public PlatformTest {
 protected:
  void SetUp() override {
    state.setting(Setting::SysopCall) = "QQ0SYS";
    state.setting(Setting::ImportFile) = at("mail.in").string();
  }
};

TEST_F(ImportMessageTest, EnvelopeTitleBodyAndEndInOneAppend) {
  write_bytes(at("mail.in"), "SP QQ1AB < QQ0BBS\r\nearlier\r\n/EX\r\n");
  post(state, p, to_sysop(state, "*** TITLE ***", {"", "line", ""}));
  post(state, p, Message{"QQ2CD", "QQ0BBS", "Error report : X.ERR", {}});
  EXPECT_EQ(read_bytes(at("mail.in")),
            "SP QQ1AB < QQ0BBS\r\nearlier\r\n/EX\r\n"
            "SP QQ0SYS < TARVO\r\n*** TITLE ***\r\n\r\nline\r\n\r\n/EX\r\n"
            "SP QQ2CD < QQ0BBS\r\nError report : X.ERR\r\n/EX\r\n");
  EXPECT_FALSE(fs::exists(at("mail.lck")));
  EXPECT_EQ(files.free_channel(), 1) << "no channel is left open";
}

TEST_F(ImportMessageTest, ALockOfTheBbsIsWaitedForASecondAtATimeThenError70) {
  write_bytes(at("mail.lck"), "");
  clock.on_sleep = [&] {
    if (clock.slept == 3) fs::remove(at("mail.lck"));
  };
  post(state, p, to_sysop(state, "first", {}));
  EXPECT_EQ(clock.slept, 3);
  EXPECT_EQ(read_bytes(at("mail.in")), "SP QQ0SYS < TARVO\r\nfirst\r\n/EX\r\n");

  write_bytes(at("mail.lck"), "");
  clock.on_sleep = nullptr;
  clock.slept = 0;
  EXPECT_EQ(error_of([&] { post(state, p, to_sysop(state, "second", {})); }), 70);
  EXPECT_EQ(clock.slept, kImportLockWaitSeconds);
  EXPECT_EQ(read_bytes(at("mail.in")), "SP QQ0SYS < TARVO\r\nfirst\r\n/EX\r\n");
  EXPECT_TRUE(fs::exists(at("mail.lck"))) << "the BBS's lock is left alone";
}

}  // namespace
}  // namespace tarvo::testing

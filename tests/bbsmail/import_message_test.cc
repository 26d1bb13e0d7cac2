#include "bbsmail/import_message.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarvo::testing

#include "job/error_trap.h"

#include <gtest/gtest.h>

#include "job/job.h"
#include "state/channels.h"
#include "support/bbs_tree.h"
#include "support/platform_fixture.h"

namespace tarvo::testing {
namespace {

class ErrorTrapTest : public PlatformTest {
 protected:
  void SetUp() override {
    state.setting(Setting::SysopCall) = "QQ0SYS";
    state.setting(Setting::SysopName) = "Sysop";
    state.setting(Setting::ImportFile) = at("mail.in").string();
    state.setting(Setting::JobDir) = tmp.path().string();
  }
};

TEST_F(ErrorTrapTest, NoticeWithSectionAndItem) {
  struct Case {
    int16_t section;
    const char* item;
    int number;
    const char* line7;
    const char* line8;
  } cases[] = {
      {1, "", 53, "Unpredicteble error ( 53 ) during execution", "In section :  1 Processing : "},
      {3, "", 61, "Unpredicteble error ( 61 ) during execution", "In section :  3 Processing : "},
      {6, "PICTURE.P01", 5, "Unpredicteble error ( 5 ) during execution",
       "In section :  6 Processing : PICTURE.P01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    fs::remove(at("mail.in"));
    state.section = c.section;
    state.current_item = c.item;
    post_error_notice(state, p, c.number);
    EXPECT_EQ(masked(read_bytes(at("mail.in"))),
              std::string("SP QQ0SYS < TARVO\r\n*** TARVO ERROR ***\r\n\r\nHello Sysop,\r\n\r\n"
                          "Error detected on MM-DD-YYYY HH:MM:SS\r\n") +
                  c.line7 + "\r\n" + c.line8 + "\r\n\r\n/EX\r\n");
  }
}

// With no tarvo.cfg in the start directory every run here fails in section 1 (error 53).
TEST_F(ErrorTrapTest, AMessageCutShortIsFollowedByTheNotice) {
  ASSERT_TRUE(files.open_append_locked(kMessageChannel, at("mail.in").string(), "mail.lck"));
  files.write_line(kMessageChannel, "SP QQ1AB < QQ0BBS");
  files.write_line(kMessageChannel, "Error report : PICTURE.ERR");
  run_job(state, p);
  std::string posted = masked(read_bytes(at("mail.in")));
  EXPECT_EQ(posted.substr(0, 66), "SP QQ1AB < QQ0BBS\r\nError report : PICTURE.ERR\r\nSP QQ0SYS < TARVO\r\n");
  EXPECT_NE(posted.find("( 53 ) during execution\r\nIn section :  1 Processing : \r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(at("mail.lck")));
}

TEST_F(ErrorTrapTest, AFailureInsideTheTrapEndsTheRunWithWhereItHappened) {
  state.setting(Setting::ImportFile) = "";
  run_job(state, p);
  EXPECT_EQ(screen.row(2), "Bad file name or number (error trap: posting the error notice)");

  state.setting(Setting::ImportFile) = at("mail.in").string();
  state.setting(Setting::JobDir) = at("nowhere").string();
  run_job(state, p);
  EXPECT_EQ(screen.row(2), "Path not found (error trap: changing to the job's directory)");
  EXPECT_TRUE(fs::exists(at("mail.in"))) << "the notice is complete before that";
}

TEST_F(ErrorTrapTest, AFaultThatIsNoBasicErrorEndsInTheNoticeAsError51) {
  clock.failing_reading = 1;  // the start time
  run_job(state, p);
  EXPECT_EQ(read_bytes(at("mail.in")),
            "SP QQ0SYS < TARVO\r\n*** TARVO ERROR ***\r\n\r\nHello Sysop,\r\n\r\n"
            "Error detected on 12-22-2026 14:06:03\r\n"
            "Unpredicteble error ( 51 ) during execution\r\n"
            "In section :  0 Processing : \r\n\r\n/EX\r\n");

  fs::remove(at("mail.in"));
  clock.readings = 0;
  clock.failing_reading = 2;  // the notice's, after section 1 failed
  run_job(state, p);
  EXPECT_EQ(screen.row(2), "Internal error (error trap: posting the error notice)");
  EXPECT_FALSE(fs::exists(at("mail.in")));
}

}  // namespace
}  // namespace tarvo::testing

/*
 * Checks what happens when a run fails: the error is turned into a notice for the sysop, a line on
 * standard error and text on the screen. The notice goes to the import file, or to the outbox in
 * the job directory when the import file cannot be had. If neither can be used, the screen is what
 * remains. Some tests post a notice directly, the others run the whole job into a failure.
 */
#include "job/error_trap.h"

#include <gtest/gtest.h>

#include "job/job.h"
#include "dos/channels.h"
#include "support/bbs_tree.h"
#include "support/platform_fixture.h"

namespace tarvo::testing {
namespace {

class ErrorTrapTest : public PlatformTest {
 protected:
  // The import file and the job directory lie in the same temporary directory, so mail.in, its
  // lock mail.lck and the outbox tarvo.out stand side by side.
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
    // Starts without an import file, so the bytes read below are this case's notice alone.
    fs::remove(at("mail.in"));
    state.section = c.section;
    state.current_item = c.item;
    post_error_notice(state, p, c.number);
    // The date and time are masked to letters before comparing; every other byte must match, down
    // to the blank before the section number and the one after "Processing :".
    EXPECT_EQ(masked(read_bytes(at("mail.in"))),
              std::string("SP QQ0SYS < TARVO\r\n*** TARVO ERROR ***\r\n\r\nHello Sysop,\r\n\r\n"
                          "Error detected on MM-DD-YYYY HH:MM:SS\r\n") +
                  c.line7 + "\r\n" + c.line8 + "\r\n\r\n/EX\r\n");
  }
}

// With no tarvo.cfg in the start directory every run here fails in section 1 (error 53).
TEST_F(ErrorTrapTest, ForCronOneLineOnStandardErrorSaysWhatFailedAndWhereTheNoticeWent) {
  state.current_item = "C:\\FBB\\MAIL\\MAIL5\\M_000805.MES";  // as a failing scan leaves it
  ::testing::internal::CaptureStderr();
  run_job(state, p);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tarvo: error 53 (File not found) in section 1, processing C:\\FBB\\MAIL\\MAIL5\\"
            "M_000805.MES; the error notice was posted to " +
                at("mail.in").string() + "\n");

  // The BBS's lock held by another program past the wait: the notice waits in the outbox.
  write_bytes(at("mail.lck"), "");
  // The first run's notice has to go, or the check that no import file exists would fail for the
  // wrong reason.
  fs::remove(at("mail.in"));
  // A fresh state with only the settings carried over. It has no current item, so the line
  // expected below goes from the section straight to the notice, with no "processing" part.
  RunState again;
  again.settings = state.settings;
  ::testing::internal::CaptureStderr();
  run_job(again, p);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("tarvo: the BBS's lock " + at("mail.lck").string() + " was held for 60 seconds"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("in section 1; the error notice was kept in "
                      "the outbox " + tmp.path().string() + "\\TARVO.OUT (the import file: error 70, "
                      "Permission denied, " + at("mail.lck").string() + " held by no process id) for the next run\n"),
            std::string::npos)
      << said;
  EXPECT_FALSE(fs::exists(at("mail.in")));
  // The notice has to be in the outbox, as the message on standard error says.
  EXPECT_NE(read_bytes(at("tarvo.out")).find("*** TARVO ERROR ***"), std::string::npos);
}

// With no import file and no outbox the posting itself fails. The run must still end, with the
// second error and the step it happened in on row 2 and the lost notice on row 3.
TEST_F(ErrorTrapTest, AFailureInsideTheTrapEndsTheRunWithWhereItHappened) {
  state.setting(Setting::ImportFile) = "";
  state.setting(Setting::JobDir) = "";  // no outbox either
  run_job(state, p);
  EXPECT_EQ(screen.row(2), "Bad file name or number (error trap: posting the error notice)");
  EXPECT_EQ(screen.row(3), "The error notice was not posted");
}

// A fault without an error number of its own is reported as 51. The first clock reading fails
// before section 1 is entered, hence section 0. The notice's own reading works, so it has a date.
TEST_F(ErrorTrapTest, AFaultThatIsNoBasicErrorEndsInTheNoticeAsError51) {
  clock.failing_reading = 1;  // the start time
  run_job(state, p);
  EXPECT_EQ(read_bytes(at("mail.in")),
            "SP QQ0SYS < TARVO\r\n*** TARVO ERROR ***\r\n\r\nHello Sysop,\r\n\r\n"
            "Error detected on 12-22-2026 14:06:03\r\n"
            "Unpredicteble error ( 51 ) during execution\r\n"
            "In section :  0 Processing : \r\n\r\n/EX\r\n");

  fs::remove(at("mail.in"));
  // Readings are counted from here again, so the second one is counted within the next run: the
  // start time is read, section 1 fails, and the notice then asks for its date.
  clock.readings = 0;
  clock.failing_reading = 2;  // the notice's, after section 1 failed
  run_job(state, p);
  EXPECT_EQ(screen.row(2), "Internal error (error trap: posting the error notice)");
  EXPECT_FALSE(fs::exists(at("mail.in")));
}

}  // namespace
}  // namespace tarvo::testing

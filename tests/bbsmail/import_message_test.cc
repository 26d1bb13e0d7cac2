#include "bbsmail/import_message.h"

#include <gtest/gtest.h>

#include "bbsmail/outbox.h"
#include "support/errors.h"
#include "support/host_faults.h"
#include "support/platform_fixture.h"

namespace tarvo::testing {
namespace {

class ImportMessageTest : public PlatformTest {
 protected:
  void SetUp() override {
    state.setting(Setting::SysopCall) = "QQ0SYS";
    state.setting(Setting::ImportFile) = at("mail.in").string();
    state.setting(Setting::JobDir) = tmp.path().string();
  }
  std::string outbox() { return fs::exists(at("tarvo.out")) ? read_bytes(at("tarvo.out")) : ""; }
  static std::string form(const std::string& title) {
    return "SP QQ0SYS < TARVO\r\n" + title + "\r\n/EX\r\n";
  }
};

TEST_F(ImportMessageTest, EnvelopeTitleBodyAndEndInOneAppend) {
  write_bytes(at("mail.in"), "SP QQ1AB < QQ0BBS\r\nearlier\r\n/EX\r\n");
  EXPECT_EQ(post(state, p, to_sysop(state, "*** TITLE ***", {"", "line", ""})), Posting::Delivered);
  post(state, p, Message{"QQ2CD", "QQ0BBS", "Error report : X.ERR", {}});
  EXPECT_EQ(read_bytes(at("mail.in")),
            "SP QQ1AB < QQ0BBS\r\nearlier\r\n/EX\r\n"
            "SP QQ0SYS < TARVO\r\n*** TITLE ***\r\n\r\nline\r\n\r\n/EX\r\n"
            "SP QQ2CD < QQ0BBS\r\nError report : X.ERR\r\n/EX\r\n");
  EXPECT_FALSE(fs::exists(at("mail.lck")));
  EXPECT_FALSE(fs::exists(at("tarvo.out"))) << "nothing waits";
  EXPECT_EQ(files.free_channel(), 1) << "no channel is left open";
}

TEST_F(ImportMessageTest, ALockOfAnotherProgramIsWaitedForThenThePostingsWaitInTheOutbox) {
  write_bytes(at("mail.lck"), "");
  clock.on_sleep = [&] {
    if (clock.slept == 3) fs::remove(at("mail.lck"));
  };
  EXPECT_EQ(post(state, p, to_sysop(state, "first", {})), Posting::Delivered);
  EXPECT_EQ(clock.slept, 3);
  EXPECT_EQ(read_bytes(at("mail.in")), form("first"));

  write_bytes(at("mail.lck"), "held by the BBS\n");
  clock.on_sleep = nullptr;
  clock.slept = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(post(state, p, to_sysop(state, "second", {})), Posting::Kept);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(clock.slept, kImportLockWaitSeconds);
  EXPECT_EQ(state.posting_failure, Error::PermissionDenied);
  EXPECT_NE(said.find("(it holds \"held by the BBS.\", no process id of TARVO's); if no program "
                      "writes the import file, remove it: rm " + at("mail.lck").string()),
            std::string::npos)
      << said;
  EXPECT_EQ(screen.row(1), "MAIL.LCK held for 60 seconds: " + at("mail.lck").string());
  EXPECT_EQ(screen.row(3), "rm " + at("mail.lck").string());
  EXPECT_TRUE(fs::exists(at("mail.lck"))) << "another program's lock is left alone";

  EXPECT_EQ(post(state, p, to_sysop(state, "third", {})), Posting::Kept);
  EXPECT_EQ(clock.slept, kImportLockWaitSeconds) << "no second wait in one run";
  EXPECT_EQ(state.kept_postings, 2);
  EXPECT_EQ(read_bytes(at("mail.in")), form("first"));
  EXPECT_EQ(outbox(), form("second") + form("third"));

  // The next run, the lock gone: the waiting ones go first, in their order.
  fs::remove(at("mail.lck"));
  RunState next;
  next.settings = state.settings;
  EXPECT_EQ(post(next, p, to_sysop(next, "fourth", {})), Posting::Delivered);
  EXPECT_EQ(read_bytes(at("mail.in")), form("first") + form("second") + form("third") + form("fourth"));
  EXPECT_FALSE(fs::exists(at("tarvo.out")));
}

TEST_F(ImportMessageTest, WithoutAnOutboxALockHeldPastTheWaitIsError70) {
  state.setting(Setting::JobDir) = "";
  write_bytes(at("mail.lck"), "");
  EXPECT_EQ(error_of([&] { post(state, p, to_sysop(state, "lost?", {})); }), 70);
  EXPECT_FALSE(fs::exists(at("mail.in")));
}

// A job killed while it appended left its lock and maybe a piece of the message; the
// message itself still waits in the outbox.
TEST_F(ImportMessageTest, AStaleLockIsTakenOverAndWhatItsJobLeftHalfWrittenIsMended) {
  const std::string earlier = "SP QQ1AB < QQ0BBS\r\nearlier\r\n/EX\r\n";
  const std::string waiting = form("waiting");
  struct Case {
    const char* what;
    std::string import_before;
  } cases[] = {
      {"killed before the append", earlier},
      {"killed in the middle of it", earlier + waiting.substr(0, 25)},
      {"killed after it, before the outbox was told", earlier + waiting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(at("mail.in"), c.import_before);
    write_bytes(at("tarvo.out"), waiting);
    write_bytes(at("mail.lck"), std::to_string(gone_process_id()) + "\n");
    RunState run;
    run.settings = state.settings;
    clock.slept = 0;
    EXPECT_EQ(post(run, p, to_sysop(run, "new", {})), Posting::Delivered);
    EXPECT_EQ(clock.slept, 0) << "no wait on a lock whose job is gone";
    EXPECT_EQ(read_bytes(at("mail.in")), earlier + waiting + form("new"));
    EXPECT_FALSE(fs::exists(at("mail.lck")));
  }
}

TEST_F(ImportMessageTest, ADiskFullLeavesTheImportFileAsItWasAndTheMessageInTheOutbox) {
  SmallFileSystem disk(256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  state.setting(Setting::ImportFile) = (disk.path() / "mail.in").string();
  const std::string before = std::string(2 * 4096 - 40, 'a') + "\r\n/EX\r\n";
  write_bytes(disk.path() / "mail.in", before);
  disk.fill_leaving(4096);  // room for the lock, not for the message
  std::vector<std::string> body(100, std::string(60, 'x'));
  EXPECT_EQ(post(state, p, to_sysop(state, "too big", body)), Posting::Kept);
  EXPECT_EQ(state.posting_failure, Error::DiskFull);
  EXPECT_EQ(read_bytes(disk.path() / "mail.in"), before);
  EXPECT_EQ(outbox(), import_text(to_sysop(state, "too big", body)));
  EXPECT_FALSE(fs::exists(disk.path() / "mail.lck"));
}

TEST(Outbox, MessagesSplitAtTheirEndLines) {
  EXPECT_EQ(split_messages(""), std::vector<std::string>{});
  EXPECT_EQ(split_messages("SP A < B\r\nT\r\n/EX\r\nSP C < D\r\nU\r\nx/EX\r\n/EX\r\n"),
            (std::vector<std::string>{"SP A < B\r\nT\r\n/EX\r\n", "SP C < D\r\nU\r\nx/EX\r\n/EX\r\n"}));
  EXPECT_EQ(split_messages("SP A < B\nT\n/EX\nedited by hand"),
            (std::vector<std::string>{"SP A < B\nT\n/EX\n", "edited by hand"}));
}

}  // namespace
}  // namespace tarvo::testing

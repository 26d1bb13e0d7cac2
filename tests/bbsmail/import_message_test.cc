/*
 * Posts messages through a lock, an outbox and the import file of the BBS, and checks the bytes
 * each of them holds afterwards. A posting ends as Delivered, in the import file, or as Kept,
 * framed in the outbox until a later run can append it. Waiting messages go before the new one,
 * and a failed append must leave the import file as it was. What a run has learned, such as a lock
 * it waited for in vain, lives in RunState, so a fresh RunState with the same settings plays the
 * next run.
 */
#include "bbsmail/import_message.h"

#include <gtest/gtest.h>

#include "bbsmail/outbox.h"
#include "support/errors.h"
#include "support/host_faults.h"
#include "support/bbs_tree.h"
#include "support/platform_fixture.h"

namespace tarvo::testing {
namespace {

// Import file, lock and outbox share the temporary directory here, because the lock lies beside
// the import file and the outbox in JobDir. Tests that need one of them to fail alone move the
// import file elsewhere.
class ImportMessageTest : public PlatformTest {
 protected:
  void SetUp() override {
    state.setting(Setting::SysopCall) = "QQ0SYS";
    state.setting(Setting::ImportFile) = at("mail.in").string();
    state.setting(Setting::JobDir) = tmp.path().string();
  }
  // A missing outbox reads as an empty one, so tests that must tell them apart ask fs::exists as
  // well.
  std::string outbox() { return fs::exists(at("tarvo.out")) ? read_bytes(at("tarvo.out")) : ""; }
  // The exact text in the import file for a message to the sysop with an empty body: address line,
  // title and /EX, each ended by CR LF.
  static std::string form(const std::string& title) {
    return "SP QQ0SYS < TARVO\r\n" + title + "\r\n/EX\r\n";
  }
};

TEST_F(ImportMessageTest, EnvelopeTitleBodyAndEndInOneAppend) {
  write_bytes(at("mail.in"), "SP QQ1AB < QQ0BBS\r\nearlier\r\n/EX\r\n");
  // The empty first and last body lines must survive as bare line ends. The second message has a
  // sender of its own and no body, so /EX follows its title directly.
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

// The clock is a fake: on_sleep runs during a sleep and slept counts the seconds, so the whole
// wait passes without real time.
TEST_F(ImportMessageTest, ALockOfAnotherProgramIsWaitedForThenThePostingsWaitInTheOutbox) {
  write_bytes(at("mail.lck"), "");
  clock.on_sleep = [&] {
    // The lock goes away during the third second, so the posting must look again after each sleep
    // and stop waiting at 3.
    if (clock.slept == 3) fs::remove(at("mail.lck"));
  };
  EXPECT_EQ(post(state, p, to_sysop(state, "first", {})), Posting::Delivered);
  EXPECT_EQ(clock.slept, 3);
  EXPECT_EQ(read_bytes(at("mail.in")), form("first"));

  write_bytes(at("mail.lck"), "held by the BBS\n");
  clock.on_sleep = nullptr;
  // Counts from zero again, so that the next check measures the second wait alone.
  clock.slept = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(post(state, p, to_sysop(state, "second", {})), Posting::Kept);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(clock.slept, kImportLockWaitSeconds);
  EXPECT_EQ(state.posting_failure, Error::PermissionDenied);
  // The line end inside the lock's text is shown as a dot, which keeps the message for the sysop
  // on one line.
  EXPECT_NE(said.find("(it holds \"held by the BBS.\", no process id of TARVO's); if no program "
                      "writes the import file, remove it: rm " + at("mail.lck").string()),
            std::string::npos)
      << said;
  EXPECT_EQ(screen.row(1), "MAIL.LCK held for 60 seconds: " + at("mail.lck").string());
  EXPECT_EQ(screen.row(3), "rm " + at("mail.lck").string());
  EXPECT_TRUE(fs::exists(at("mail.lck"))) << "another program's lock is left alone";

  // Same RunState as the posting before: the lock has already outlasted one full wait, so this
  // message goes to the outbox at once and slept stays where it was.
  EXPECT_EQ(post(state, p, to_sysop(state, "third", {})), Posting::Kept);
  EXPECT_EQ(clock.slept, kImportLockWaitSeconds) << "no second wait in one run";
  EXPECT_EQ(state.kept_postings, 2);
  EXPECT_EQ(read_bytes(at("mail.in")), form("first"));
  EXPECT_EQ(outbox(), framed(form("second")) + framed(form("third")));

  // The next run, the lock gone: the waiting ones go first, in their order.
  fs::remove(at("mail.lck"));
  // Only the settings are carried over. With the old state the run would still remember the failed
  // wait and the two kept postings.
  RunState next;
  next.settings = state.settings;
  EXPECT_EQ(post(next, p, to_sysop(next, "fourth", {})), Posting::Delivered);
  EXPECT_EQ(read_bytes(at("mail.in")), form("first") + form("second") + form("third") + form("fourth"));
  EXPECT_FALSE(fs::exists(at("tarvo.out")));
}

TEST_F(ImportMessageTest, WithoutAnOutboxALockHeldPastTheWaitIsError70) {
  // An empty JobDir leaves no place for an outbox, so a message that cannot be appended has to
  // raise an error instead of being reported as kept.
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
  // In all three cases the waiting message must end up in the import file exactly once, whatever
  // the killed job had already written of it.
  struct Case {
    const char* what;
    // The 25 bytes of the middle case are the address line with its CR LF (19) and "waitin", so
    // the piece breaks off inside the title and must not stay in front of the whole message.
    std::string import_before;
  } cases[] = {
      {"killed before the append", earlier},
      {"killed in the middle of it", earlier + waiting.substr(0, 25)},
      {"killed after it, before the outbox was told", earlier + waiting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(at("mail.in"), c.import_before);
    write_bytes(at("tarvo.out"), framed(waiting));
    // A process id with a line end marks the lock as one of this program's own, and since that
    // process has ended, it can be taken over.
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
  // Only the import file and its lock lie on the small disk. The outbox stays in the temporary
  // directory, where there is still room to keep the message.
  state.setting(Setting::ImportFile) = (disk.path() / "mail.in").string();
  // These are 8192 - 40 + 7 = 8159 bytes, which leaves 33 free in the second block of 4096. The
  // start of the message can still fit there, so a failed append may have to be cut off again.
  const std::string before = std::string(2 * 4096 - 40, 'a') + "\r\n/EX\r\n";
  write_bytes(disk.path() / "mail.in", before);
  disk.fill_leaving(4096);  // room for the lock, not for the message
  // 100 lines of 60 characters with CR LF make 6200 bytes, more than those 33 and the 4096 left
  // free together.
  std::vector<std::string> body(100, std::string(60, 'x'));
  EXPECT_EQ(post(state, p, to_sysop(state, "too big", body)), Posting::Kept);
  EXPECT_EQ(state.posting_failure, Error::DiskFull);
  EXPECT_EQ(read_bytes(disk.path() / "mail.in"), before);
  EXPECT_EQ(outbox(), framed(import_text(to_sysop(state, "too big", body))));
  EXPECT_FALSE(fs::exists(disk.path() / "mail.lck"));
}

// An import file another program left without its last line end: the message still
// begins a line of its own, or the BBS would read its address into the line before.
TEST_F(ImportMessageTest, AMessageAlwaysBeginsALine) {
  for (const std::string& before : {std::string("SP QQ1AB < QQ0BBS\r\nT\r\n/EX"), std::string("stray\x1a")}) {
    SCOPED_TRACE(before);
    write_bytes(at("mail.in"), before);
    post(state, p, to_sysop(state, "new", {}));
    // A Ctrl-Z counts as the end of the text: it is dropped and the message follows in its place.
    // Without one, find gives npos and the whole text is kept.
    std::string head = before.substr(0, before.find('\x1a'));
    EXPECT_EQ(read_bytes(at("mail.in")), head + "\r\n" + form("new"));
  }
}

// The outbox cannot be rewritten after the append (its temporary file cannot be made, or
// the emptied outbox cannot be removed): the append is taken back before the lock goes,
// and the message waits, to be posted once by the next run.
TEST_F(ImportMessageTest, AMessageTheOutboxCannotLetGoOfIsTakenBackAndPostedOnceLater) {
  const std::string earlier = "SP QQ1AB < QQ0BBS\r\nearlier\r\n/EX\r\n";
  write_bytes(at("mail.in"), earlier);
  // Two messages wait, so letting go of just one means writing the outbox anew through
  // tarvo.out.new, where the directory made below is in the way.
  write_bytes(at("tarvo.out"), framed(form("older")) + framed(form("new")));
  fs::create_directory(at("tarvo.out.new"));  // where the rewrite would go
  EXPECT_FALSE(deliver_waiting(state, p, host_path(at("tarvo.out"))));
  EXPECT_EQ(state.posting_failure, Error::PathFileAccess);
  EXPECT_EQ(read_bytes(at("mail.in")), earlier) << "nothing stays in the import file";
  EXPECT_FALSE(fs::exists(at("mail.lck")));
  fs::remove(at("tarvo.out.new"));
  RunState next;
  next.settings = state.settings;
  EXPECT_EQ(post(next, p, to_sysop(next, "later", {})), Posting::Delivered);
  EXPECT_EQ(read_bytes(at("mail.in")), earlier + form("older") + form("new") + form("later"));

  // The import file gets a directory of its own, since the temporary directory is about to refuse
  // removals and the lock could not be released there.
  fs::create_directory(at("mail"));  // the lock beside it must go
  write_bytes(at("mail/mail.in"), earlier);
  // With a single message the outbox ends up empty and has to be removed, which is what an
  // append-only directory forbids.
  write_bytes(at("tarvo.out"), framed(form("last")));
  AppendOnlyDir frozen(tmp.path());
  if (!frozen.set()) GTEST_SKIP() << "this file system has no append-only directories";
  RunState third;
  third.settings = state.settings;
  third.setting(Setting::ImportFile) = at("mail/mail.in").string();
  EXPECT_FALSE(deliver_waiting(third, p, host_path(at("tarvo.out")))) << "the outbox cannot be removed";
  // Lifted before the checks, so that the temporary directory can be cleaned up even if one of
  // them fails.
  frozen.undo();
  EXPECT_EQ(read_bytes(at("mail/mail.in")), earlier);
  EXPECT_EQ(outbox(), framed(form("last")));
}

TEST_F(ImportMessageTest, AnOutboxThatCannotBeReadIsNeverTakenForDelivered) {
  // A directory in place of the outbox exists but cannot be read as a file, which must not look
  // like an outbox with nothing in it.
  fs::create_directory(at("tarvo.out"));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(deliver_waiting(state, p, host_path(at("tarvo.out"))));
  EXPECT_EQ(state.posting_failure, Error::PathFileAccess);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("the outbox " + at("tarvo.out").string() +
                                                          " cannot be read (error 75"),
            std::string::npos);
  state.posting_failure = Error::None;
  ::testing::internal::CaptureStderr();
  // The message cannot be put into this outbox first, so it is appended without that copy, and the
  // sysop is told.
  EXPECT_EQ(post(state, p, to_sysop(state, "straight", {})), Posting::Delivered);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("a message goes straight to the import file"),
            std::string::npos);
  EXPECT_EQ(read_bytes(at("mail.in")), form("straight"));
}

// A torn, cut or foreign outbox: its whole messages go, the rest is set aside for the
// sysop and never glued to the next message, whose address stays its own.
TEST_F(ImportMessageTest, WhatIsNoWholeMessageOfTheOutboxIsSetAsideNeverPosted) {
  const std::string one = form("one"), report = "SP QQ1AB < QQ0BBS\r\nError report : A.ERR\r\n/EX\r\n";
  std::string cut = framed(report);
  // Nine bytes off the end leave a frame that starts properly but is not whole, so none of it may
  // be posted.
  cut.resize(cut.size() - 9);
  struct Case {
    const char* what;
    std::string outbox;
    std::string whole;
    std::string stray;
  } cases[] = {
      {"a trailing piece without its end line", framed(one) + "SP QQ0SP", one, "SP QQ0SP"},
      {"a message cut inside", framed(one) + cut, one, cut},
      {"binary garbage before a whole message", std::string("\x01\xff\0garbage", 11) + framed(one), one,
       std::string("\x01\xff\0garbage", 11)},
      {"CR-only line ends of another program", "SP X < Y\rT\r/EX\r", "", "SP X < Y\rT\r/EX\r"},
      {"a checksum that does not fit", "TARVO-OUT 22 00000000\r\n" + one, "", "TARVO-OUT 22 00000000\r\n" + one},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(at("mail.in"));
    // Whatever is set aside must match this case's stray bytes exactly, so nothing may remain from
    // the case before.
    fs::remove(at("tarvo.bad"));
    write_bytes(at("tarvo.out"), c.outbox);
    RunState run;
    run.settings = state.settings;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(post(run, p, Message{"QQ2CD", "QQ0BBS", "Error report : B.ERR", {}}), Posting::Delivered);
    std::string said = ::testing::internal::GetCapturedStderr();
    std::vector<std::string> posted = import_messages(read_bytes(at("mail.in")));
    // The warning to the sysop and the new message are there in every case; a whole message from
    // the outbox makes three.
    ASSERT_EQ(posted.size(), c.whole.empty() ? 2u : 3u);
    if (!c.whole.empty()) {
      EXPECT_EQ(posted[0], c.whole);
    }
    // The first 51 characters are the address line (19) and the title line (32), each with its CR
    // LF. The warning stands just before the new message and after what was waiting.
    EXPECT_EQ(posted[posted.size() - 2].substr(0, 51), "SP QQ0SYS < TARVO\r\n*** TARVO WARNING : OUTBOX ***\r\n");
    EXPECT_EQ(posted.back(), "SP QQ2CD < QQ0BBS\r\nError report : B.ERR\r\n/EX\r\n");
    EXPECT_EQ(read_bytes(at("tarvo.bad")), c.stray);
    EXPECT_NE(said.find("byte(s) that are no whole message; they were set aside in " + at("tarvo.bad").string()),
              std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(at("tarvo.out")));
  }
}

}  // namespace
}  // namespace tarvo::testing

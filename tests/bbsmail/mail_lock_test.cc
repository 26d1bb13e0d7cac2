#include "bbsmail/mail_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "support/errors.h"
#include "support/host_faults.h"
#include "support/recording_io.h"
#include "support/temp_dir.h"
#include "host/lock_file.h"

namespace tarvo {
namespace {

using namespace testing;

std::string own_id() { return std::to_string(::getpid()) + "\n"; }

TEST(MailLock, HoldsTheProcessIdWhileTaken) {
  TempDir tmp;
  fs::path path = tmp.path() / "mail.lck";
  {
    MailLock lock(host_file_io(), host_path(path));
    ASSERT_TRUE(lock.try_take());
    EXPECT_EQ(read_bytes(path), own_id());
    EXPECT_FALSE(lock.took_over_stale());
    lock.release();
    EXPECT_FALSE(fs::exists(path));
    ASSERT_TRUE(lock.try_take());
  }
  EXPECT_FALSE(fs::exists(path)) << "a lock still taken goes with its holder";
  EXPECT_EQ(error_of([&] { MailLock(host_file_io(), host_path(tmp.path() / "none" / "mail.lck")).try_take(); }), 76);
}

TEST(MailLock, WhoseLockIsTakenOverAndWhoseIsWaitedFor) {
  TempDir tmp;
  fs::path path = tmp.path() / "mail.lck";
  struct Case {
    const char* what;
    std::string content;
    bool taken;
    bool stale;
  } cases[] = {
      {"a job that is gone", std::to_string(gone_process_id()) + "\n", true, true},
      {"this very process, left by an earlier posting", own_id(), true, false},
      {"a process that runs", "1\n", false, false},
      {"another program's empty lock", "", false, false},
      {"a process id without a line end", std::to_string(gone_process_id()), false, false},
      {"some other text", "xfbbd lock\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(path, c.content);
    MailLock lock(host_file_io(), host_path(path));
    EXPECT_EQ(lock.try_take(), c.taken);
    EXPECT_EQ(lock.took_over_stale(), c.stale);
    if (c.taken)
      EXPECT_EQ(lock_holder_id(read_bytes(path)), ::getpid());
    else
      EXPECT_EQ(read_bytes(path), c.content);
    if (!c.taken) {
      EXPECT_EQ(lock.holder(), c.content);
    }
    lock.release();
    fs::remove(path);
  }
}

// A stale lock is overwritten, never emptied first: a job killed while taking it over
// (here: its cut to length fails) leaves a lock that still names a process, which the
// next run takes over, not one naming nobody, which every run would wait on.
TEST(MailLock, AStaleLockTakenOverNeverNamesNobody) {
  TempDir tmp;
  fs::path path = tmp.path() / "mail.lck";
  write_bytes(path, "99999999\n");  // above any process id the kernel gives
  {
    RecordingFileIo io;
    io.fail(IoCall::Truncate, EIO);
    MailLock lock(io, host_path(path));
    EXPECT_EQ(error_of([&] { lock.try_take(); }), 57);
    lock.leave();
  }
  std::string left = read_bytes(path);
  EXPECT_EQ(left.size(), 9u);
  EXPECT_EQ(lock_holder_id(left), ::getpid()) << left;
}

// Two takers that both found one stale lock: the first takes it over in place, the
// second finds it held and waits; a lock made afresh in between is never removed.
TEST(MailLock, AStaleLockHasOneTakerOnly) {
  TempDir tmp;
  fs::path path = tmp.path() / "mail.lck";
  write_bytes(path, std::to_string(gone_process_id()) + "\n");
  MailLock first(host_file_io(), host_path(path)), second(host_file_io(), host_path(path));
  ASSERT_TRUE(first.try_take());
  EXPECT_TRUE(first.took_over_stale());
  EXPECT_FALSE(second.try_take()) << "this process's own id in it, but held";
  EXPECT_EQ(read_bytes(path), own_id());
  first.release();
  EXPECT_TRUE(second.try_take());
  second.release();
}

TEST(MailLock, ALockThatCannotBeRemovedIsAnError) {
  TempDir tmp;
  fs::create_directories(tmp.path() / "mail");
  MailLock lock(host_file_io(), host_path(tmp.path() / "mail" / "mail.lck"));
  AppendOnlyDir frozen(tmp.path() / "mail");
  if (!frozen.set()) GTEST_SKIP() << "this file system has no append-only directories";
  ASSERT_TRUE(lock.try_take());
  EXPECT_EQ(error_of([&] { lock.release(); }), 75);
  frozen.undo();
}

TEST(MailLock, ASignalEndsTheRunOnlyAfterTheMessageAndRemovesTheLock) {
  TempDir tmp;
  fs::path path = tmp.path() / "mail.lck";
  pid_t child = ::fork();
  if (child == 0) {
    MailLock lock(host_file_io(), host_path(path));
    lock.try_take();
    {
      SignalsHeld held;
      ::raise(SIGTERM);
      write_bytes(tmp.path() / "message", "whole");
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(read_bytes(tmp.path() / "message"), "whole");
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace tarvo

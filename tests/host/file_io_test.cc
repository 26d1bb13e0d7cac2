// The job's file code on a host that fails where a test says: the order of syncs and
// renames, and the error number of every failure, without root, tmpfs or chattr.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <cerrno>

#include "host/whole_append.h"
#include "host/whole_file.h"
#include "support/errors.h"
#include "support/platform_fixture.h"
#include "support/recording_io.h"

namespace tarvo::testing {
namespace {

class FileIoTest : public PlatformTest {
 protected:
  HostPath path(const char* name) const { return host_path(at(name)); }
  // Counts everything in the temporary directory, so a leftover temporary file shows up as a
  // second entry.
  size_t entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()));
  }
};

TEST_F(FileIoTest, TheDurableWriterSyncsTheDataBeforeTheRenameAndTheDirectoryAfter) {
  write_bytes(at("tarvo.ptr"), " 1 \r\n");
  // The list compared below must hold this replacement's calls and no earlier ones.
  io.calls.clear();
  replace_whole(io, path("tarvo.ptr"), " 2 \r\n");
  std::string temporary = path("tarvo.ptr").str() + ".new";
  // Syncing the data first means a crash after the rename cannot leave the name on a file with
  // missing contents; syncing the directory makes the rename itself last. The close also comes
  // before the rename, so an error it reports still leaves the old file in place.
  EXPECT_EQ(io.only({IoCall::Write, IoCall::Fsync, IoCall::Close, IoCall::Rename}),
            (std::vector<IoRecord>{{IoCall::Write, temporary},
                                   {IoCall::Fsync, temporary},
                                   {IoCall::Close, temporary},
                                   {IoCall::Rename, path("tarvo.ptr").str()},
                                   {IoCall::Fsync, tmp.path().string()},
                                   {IoCall::Close, tmp.path().string()}}));
  EXPECT_EQ(read_bytes(at("tarvo.ptr")), " 2 \r\n");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FileIoTest, TheDurableWriterNeverWritesThroughALink) {
  write_bytes(at("victim"), "the host's own file");
  fs::create_symlink(at("victim"), at("tarvo.ptr.new"));  // under the temporary name
  // Writing through the planted link would overwrite the victim. The replacement has to succeed
  // all the same, with the new text under the real name.
  replace_whole(io, path("tarvo.ptr"), " 2 \r\n");
  EXPECT_EQ(read_bytes(at("tarvo.ptr")), " 2 \r\n");
  EXPECT_EQ(read_bytes(at("victim")), "the host's own file");

  fs::create_symlink(at("victim"), at("tarvo.log"));  // under the name itself
  // A link under the final name is refused with 75 rather than replaced, for a text, for an empty
  // text and for a read that refuses links.
  EXPECT_EQ(error_of([&] { replace_whole(io, path("tarvo.log"), "log\r\n"); }), 75);
  EXPECT_EQ(error_of([&] { replace_whole(io, path("tarvo.log"), ""); }), 75) << "nor removes it";
  EXPECT_EQ(error_of([&] { read_whole(io, path("tarvo.log"), LastLink::Refuse); }), 75);
  EXPECT_EQ(read_bytes(at("victim")), "the host's own file");
  EXPECT_TRUE(fs::is_symlink(at("tarvo.log")));
}

TEST_F(FileIoTest, EveryFailureOfTheDurableWriterHasItsNumber) {
  struct Case {
    IoCall call;
    int error;
    // Which call of that kind fails, counted from 1. The first Fsync is the temporary file's and
    // gives 57 with the old text kept; the second is the directory's, where 0 stands for no error.
    int nth;
    int number;
    bool replaced;  // the new file is in place all the same
  } cases[] = {
      {IoCall::Open, EROFS, 1, 70, false},  {IoCall::Open, ENOSPC, 1, 61, false},
      {IoCall::Open, EDQUOT, 1, 61, false}, {IoCall::Open, EACCES, 1, 75, false},
      {IoCall::Open, EMFILE, 1, 67, false}, {IoCall::Write, ENOSPC, 1, 61, false},
      {IoCall::Write, EIO, 1, 57, false},   {IoCall::Fsync, EIO, 1, 57, false},
      {IoCall::Close, EDQUOT, 1, 61, false}, {IoCall::Rename, EBUSY, 1, 75, false},
      {IoCall::Lstat, EIO, 1, 57, false},
      // The directory's sync after the rename: the file is replaced for every reader, so
      // no failure makes the caller act as if it were not (told on standard error).
      {IoCall::Fsync, EIO, 2, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.call) << " " << c.error << " #" << c.nth);
    // The old text is put back for each case, so that the read below can tell a kept file from a
    // replaced one.
    write_bytes(at("tarvo.ptr"), " 1 \r\n");
    io.fail(c.call, c.error, c.nth);
    EXPECT_EQ(error_of([&] { replace_whole(io, path("tarvo.ptr"), " 2 \r\n"); }), c.number);
    EXPECT_EQ(read_bytes(at("tarvo.ptr")), c.replaced ? " 2 \r\n" : " 1 \r\n");
    EXPECT_EQ(entries(), 1u) << "no temporary file stays behind";
  }
}

TEST_F(FileIoTest, AnAppendCutShortIsCutBackAndItsEndOfFileMarkPutBack) {
  const std::string before = "SP QQ1AB < QQ0BBS\r\nx\r\n/EX\r\n\x1a";
  write_bytes(at("mail.in"), before);
  io.write_short(1);
  // The first write goes through only in part and the second fails, so some of the message is
  // already in the file when the error comes. It began over the end-of-file mark, so cutting the
  // file back is not enough: the mark has to be written again.
  io.fail(IoCall::Write, ENOSPC, 2);
  EXPECT_EQ(error_of([&] { append_whole(io, path("mail.in"), std::string(3000, 'm')); }), 61);
  EXPECT_EQ(read_bytes(at("mail.in")), before);
}

TEST_F(FileIoTest, FailuresOfTheChannelsHaveTheirNumbers) {
  write_bytes(at("in.txt"), "line\r\n");
  struct Case {
    const char* what;
    IoCall call;
    int error;
    std::function<void()> action;
    int number;
  } cases[] = {
      {"output on a read-only file system", IoCall::Open, EROFS, [&] { files.open(1, "out.txt", Mode::Output); }, 70},
      {"a full disk when the output goes out", IoCall::Write, ENOSPC,
       [&] {
         // Open, write and close form one action because buffered text may reach the disk later
         // than the call that wrote it. The case fixes the error number, not the call that raises
         // it.
         files.open(1, "out.txt", Mode::Output);
         files.write_line(1, "text");
         files.close(1);
       },
       61},
      {"a write-back failing at the close", IoCall::Close, EIO,
       [&] {
         files.open(1, "out.txt", Mode::Output);
         files.close(1);
       },
       57},
      {"a read error", IoCall::Read, EIO,
       [&] {
         files.open(1, "in.txt", Mode::Input);
         files.read_line(1);
       },
       57},
      {"a directory that cannot be read through", IoCall::ReadDir, EIO, [&] { names.list("*.TXT"); }, 57},
      {"a delete refused", IoCall::Unlink, EPERM, [&] { files.remove("IN.TXT"); }, 75},
      {"the scan's parts not reaching the disk", IoCall::Syncfs, EIO,
       [&] {
         // The file is written and closed first, so that the sync has something to bring to disk.
         files.open(1, "out.txt", Mode::Output);
         files.close(1);
         files.sync_written();
       },
       57},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    io.fail(c.call, c.error, 1, tmp.path().string());
    EXPECT_EQ(error_of(c.action), c.number);
    // A failed action can leave channel 1 open, as the read case does. It is closed here so that
    // the next case can open the channel again.
    files.close_all();
    // Removing a file that does not exist is no error here, as after the case whose open fails.
    fs::remove(at("out.txt"));
  }
}

}  // namespace
}  // namespace tarvo::testing

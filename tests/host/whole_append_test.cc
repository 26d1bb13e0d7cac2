/*
 * Checks appending to and replacing host files as a whole, by comparing the bytes left on disk and
 * the error numbers raised. An append must either add its whole text or leave the file as it was.
 * When a run is stopped in the middle of one, append_end tells how much of the text stands at the
 * file's end, and that count is what cut_off takes to remove it. Replacing works on a whole file
 * at once, and empty content stands for no file.
 */
#include "host/whole_append.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/errors.h"
#include "support/host_faults.h"
#include "support/temp_dir.h"
#include "host/whole_file.h"

namespace tarvo {
namespace {

using namespace testing;

// The text goes where the content ends, and an end-of-file mark (0x1A) counts as that end. The
// mark is overwritten, not kept: "old", CR LF and the mark become "old" and "new" with nothing
// between them.
TEST(WholeAppend, AtTheEndOrAtTheEndOfFileMark) {
  TempDir tmp;
  fs::path file = tmp.path() / "mail.in";
  append_whole(host_file_io(), host_path(file), "one\r\n");
  append_whole(host_file_io(), host_path(file), "two\r\n");
  EXPECT_EQ(read_bytes(file), "one\r\ntwo\r\n");
  write_bytes(file, "old\r\n\x1a");
  append_whole(host_file_io(), host_path(file), "new\r\n");
  EXPECT_EQ(read_bytes(file), "old\r\nnew\r\n");
  ::mkfifo((tmp.path() / "fifo").c_str(), 0644);
  // Opening a FIFO for writing normally blocks until a reader comes, which would hang the job, so
  // error 75 has to come back at once.
  EXPECT_EQ(error_of([&] { append_whole(host_file_io(), host_path(tmp.path() / "fifo"), "x"); }), 75)
      << "refused, never waited on";
}

TEST(WholeAppend, AWriteThatFindsTheDiskFullLeavesTheFileAsItWas) {
  SmallFileSystem disk(256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  fs::path file = disk.path() / "mail.in";
  // The first file has 8142 bytes, 50 short of two blocks of 4096, so some of the 3000 new bytes
  // may fit before the disk is full and must be taken back. In the second the mark stands at
  // offset 8132 with ten bytes behind it. An append starting at the mark overwrites them, so they
  // must be restored too.
  struct Case {
    const char* what;
    std::string before;
  } cases[] = {
      {"ending in a message", std::string(2 * 4096 - 50, 'a')},
      {"ending in an end-of-file mark", std::string(2 * 4096 - 60, 'b') + "\x1a" + "tail after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The filler of the case before still takes all the space; without removing it the starting
    // content could not be written.
    fs::remove(disk.path() / "filler");
    write_bytes(file, c.before);
    disk.fill_leaving(0);
    EXPECT_EQ(error_of([&] { append_whole(host_file_io(), host_path(file), std::string(3000, 'm')); }), 61);
    EXPECT_EQ(read_bytes(file), c.before);
  }
}

TEST(WholeAppend, HowAFileEndsAgainstATextThatWasBeingAppended) {
  TempDir tmp;
  fs::path file = tmp.path() / "mail.in";
  const std::string text = "SP QQ0SYS < TARVO\r\nTitle\r\nbody\r\n/EX\r\n";
  const std::string earlier = "SP QQ1AB < QQ0BBS\r\nx\r\n/EX\r\n";
  struct Case {
    const char* what;
    std::string content;
    AppendEnd end;
    // How many bytes of the text stand at the file's end, and 0 unless the end is Cut. 22 is the
    // 19 bytes of the first line with its CR LF, then "Tit".
    int64_t cut;
  } cases[] = {
      {"the whole text", earlier + text, AppendEnd::Whole, 0},
      {"cut in its title", earlier + text.substr(0, 22), AppendEnd::Cut, 22},
      {"cut after one byte", earlier + "S", AppendEnd::Cut, 1},
      {"cut before its end line", earlier + text.substr(0, text.size() - 1), AppendEnd::Cut,
       static_cast<int64_t>(text.size() - 1)},
      {"a whole message of another", earlier, AppendEnd::Other, 0},
      {"another's cut message", earlier + "SP QQ2CD < X\r\nhalf", AppendEnd::Other, 0},
      {"empty", "", AppendEnd::Other, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(file, c.content);
    // Starts at a value no case expects, so the 0 for Whole and Other must have been set by
    // append_end.
    int64_t cut = -1;
    EXPECT_EQ(append_end(host_file_io(), host_path(file), text, cut), c.end);
    EXPECT_EQ(cut, c.cut);
  }
  write_bytes(file, earlier + "SP QQ");
  cut_off(host_file_io(), host_path(file), 5);
  EXPECT_EQ(read_bytes(file), earlier);
}

// A missing file reads as nullopt, which keeps it apart from an empty one. The ".new" file beside
// the target must be gone after a replacement, and a missing directory gives error 76.
TEST(WholeFile, ReplacedAtOnceAndRemovedWhenEmpty) {
  TempDir tmp;
  HostPath file = host_path(tmp.path() / "tarvo.out");
  EXPECT_EQ(read_whole(host_file_io(), file), std::nullopt);
  replace_whole(host_file_io(), file, "first");
  replace_whole(host_file_io(), file, "second");
  EXPECT_EQ(read_whole(host_file_io(), file), "second");
  EXPECT_FALSE(fs::exists(file.str() + ".new"));
  replace_whole(host_file_io(), file, "");
  EXPECT_FALSE(fs::exists(file.str()));
  EXPECT_EQ(error_of([&] { replace_whole(host_file_io(), host_path(tmp.path() / "none" / "x"), "x"); }), 76);
}

}  // namespace
}  // namespace tarvo

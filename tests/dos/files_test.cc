/*
 * Opens, reads, writes and deletes files through the numbered channels of `Files` and checks the
 * bytes that end up on the host. A typical test prepares a file under its host name, works on it
 * by its DOS name, closes the channel so that the output is complete, and compares the raw
 * content. Failures are checked by BASIC error number. Channels stay open until closed, so tables
 * that provoke errors call `close_all` after each row before using the same number again.
 */
#include "dos/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "support/errors.h"
#include "support/temp_dir.h"

namespace tarvo {
namespace {

using testing::error_of;
using testing::InDir;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;
namespace fs = std::filesystem;

// Members are built in order: the temporary directory exists and is entered before `names` and
// `files`, so plain DOS names resolve inside it.
class FilesTest : public ::testing::Test {
 protected:
  TempDir tmp;
  InDir in{tmp.path()};
  FileSystem names;
  Files files{names};
  fs::path at(const char* n) { return tmp.path() / n; }
};

TEST_F(FilesTest, WritingEmptiesAndCreatesInLowerCase) {
  write_bytes(at("old.txt"), "old content");
  files.open(1, "OLD.TXT", Mode::Output);
  files.close(1);
  EXPECT_EQ(read_bytes(at("old.txt")), "");
  files.open(1, "NEW.TXT", Mode::Output);
  // `write_line` ends the line with CR LF, while `write` adds nothing.
  files.write_line(1, "line");
  files.write(1, "no end");
  files.close(1);
  EXPECT_EQ(read_bytes(at("new.txt")), "line\r\nno end");
}

TEST_F(FilesTest, ARewriteLeavesExactlyTheNewBytesUnderTheExistingSpelling) {
  const std::string old(5000, 'o');
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"shorter", "new\r\n"},
      {"as long", std::string(5000, 'n')},
      {"longer, past one output block", std::string(70000, 'n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The old content is put back for each row. If `open_no_link` did not empty the file, 4995 old
    // bytes would follow the 5 of `new\r\n`.
    write_bytes(at("Part.P01"), old);
    files.open_no_link(1, "PART.P01", Mode::Output);
    files.write(1, c.text);
    files.close(1);
    EXPECT_EQ(read_bytes(at("Part.P01")), c.text);
    // New names are made in lower case, so a `part.p01` would mean that the existing `Part.P01`
    // was not recognised.
    EXPECT_FALSE(fs::exists(at("part.p01")));
  }
}

// Writing starts on top of the mark and does not cut the file. In `abc\x1axyzxyzxyz`, the 5 bytes
// of `NEW\r\n` replace the mark and `xyzx`, and `yzxyz` remains. In the row with 200 letters the
// file has 202 bytes, so the last 128 begin at offset 74 and the mark at offset 1 goes unseen.
TEST_F(FilesTest, AppendingStartsAtAMarkInTheLast128Bytes) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"missing file", "", "NEW\r\n"},
      {"no mark", "abc", "abcNEW\r\n"},
      {"mark at the end", "abc\x1a", "abcNEW\r\n"},
      {"mark with bytes after it", "abc\x1axyzxyzxyz", "abcNEW\r\nyzxyz"},
      {"mark beyond the last 128 bytes", "a\x1a" + std::string(200, 'b'),
       "a\x1a" + std::string(200, 'b') + "NEW\r\n"},
      {"first of two marks", "ab\x1a" "cd\x1a", "abNEW\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(at("mail.in"));
    // For the first row the file stays absent, so appending has to create it. An empty file would
    // not test that.
    if (std::string(c.what) != "missing file") write_bytes(at("mail.in"), c.before);
    files.open(1, "MAIL.IN", Mode::Append);
    files.write_line(1, "NEW");
    files.close(1);
    EXPECT_EQ(read_bytes(at("mail.in")), c.after);
  }
}

// The ranges whose disk writes the channels began.
class WritebackIo : public PosixFileIo {
 public:
  // Notes the range and still passes the call on, so the file is written as usual.
  int start_writeback(int fd, off_t at, off_t count) override {
    ranges.push_back({at, count});
    return PosixFileIo::start_writeback(fd, at, count);
  }
  // Offset and byte count of each call, in call order.
  std::vector<std::pair<off_t, off_t>> ranges;
};

TEST(FilesWriteBehind, ALongFileGoesToTheDiskAsItIsWrittenInRangesThatFollowEachOther) {
  TempDir tmp;
  InDir in{tmp.path()};
  WritebackIo io;
  FileSystem names(io);
  Files files{names};
  // Four letters and the mark make five bytes. Appending begins on the mark at offset 4, while
  // `Mode::Output` empties the file and begins at 0.
  const std::string head = "head\x1a";
  struct Case {
    const char* what;
    Mode mode;
    std::vector<size_t> writes;  // bytes, a write each
    off_t first;                 // where the writing begins
    size_t ranges;
  } cases[] = {
      {"short file", Mode::Output, {100, 65536}, 0, 0},
      {"in blocks", Mode::Output, std::vector<size_t>(150, 65536), 0, 2},
      {"in one write", Mode::Output, {9u << 20}, 0, 1},
      {"appended after a mark", Mode::Append, std::vector<size_t>(70, 65536), 4, 1},
  };
  // A range is started once at least 4 MiB have gathered. 150 blocks of 64 KiB are 9.375 MiB and
  // give two ranges, one write of 9 MiB gives a single large one, and 70 blocks are 4.375 MiB and
  // give one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    io.ranges.clear();
    write_bytes(tmp.path() / "big.p01", head);
    size_t total = 0;
    files.open(1, "BIG.P01", c.mode);
    for (size_t n : c.writes) {
      files.write(1, std::string(n, 'x'));
      total += n;
    }
    files.close(1);
    ASSERT_EQ(io.ranges.size(), c.ranges);
    off_t next = c.first;
    for (auto [at, count] : io.ranges) {
      EXPECT_EQ(at, next) << "each range begins where the one before ended";
      EXPECT_GE(count, 4 << 20);
      next = at + count;
    }
    // A tail shorter than 4 MiB need not be in a range, so the last one may end before the data
    // does but not after it.
    EXPECT_LE(next, c.first + static_cast<off_t>(total));
    EXPECT_EQ(fs::file_size(tmp.path() / "big.p01"), c.first + total);
  }
}

TEST_F(FilesTest, ReadingLinesFieldsAndTheEndOfData) {
  write_bytes(at("files.dat"), "\"PICTURE.P01\",\"03-15-1996\"\r\n");
  files.open(1, "FILES.DAT", Mode::Input);
  EXPECT_FALSE(files.at_end(1));
  EXPECT_EQ(files.read_field(1), "PICTURE.P01");
  EXPECT_EQ(files.read_field(1), "03-15-1996");
  // Reading the second field also takes the line end after it, so no empty line is left and the
  // channel is at its end.
  EXPECT_TRUE(files.at_end(1));
  EXPECT_EQ(error_of([&] { files.read_line(1); }), 62);
  files.close(1);
  write_bytes(at("empty"), "");
  files.open(2, "EMPTY", Mode::Input);
  EXPECT_TRUE(files.at_end(2));
  files.close_all();
}

TEST_F(FilesTest, FixedLengthRecords) {
  // Records count from 1, and record n begins at (n - 1) * 194. The file's 204 bytes are one full
  // record and 10 bytes of a second, which is filled up with 184 zeros. A record wholly past the
  // end is all zeros, and record 0 is error 63.
  write_bytes(at("dirmes.sys"), std::string(194, 'A') + std::string(10, 'B'));
  files.open(1, "DIRMES.SYS", Mode::Random, 194);
  EXPECT_EQ(files.length(1), 204);
  EXPECT_EQ(files.record(1, 1), std::string(194, 'A'));
  EXPECT_EQ(files.record(1, 2), std::string(10, 'B') + std::string(184, '\0'));
  EXPECT_EQ(files.record(1, 9), std::string(194, '\0'));
  EXPECT_EQ(error_of([&] { files.record(1, 0); }), 63);
  files.close(1);

  // A short last record read after a block of other records: its missing bytes are zeros,
  // never the bytes of the records read before.
  write_bytes(at("dirmes.sys"), std::string(340 * 194, 'A') + std::string(10, 'B'));
  files.open(1, "DIRMES.SYS", Mode::Random, 194);
  EXPECT_EQ(files.record(1, 1), std::string(194, 'A'));
  EXPECT_EQ(files.record(1, 341), std::string(10, 'B') + std::string(184, '\0'));
  files.close(1);
  EXPECT_EQ(error_of([&] { files.open(1, "NEW.SYS", Mode::Random, 194); }), 53);
  EXPECT_FALSE(fs::exists(at("new.sys"))) << "a file of records is read, never created";
}

TEST_F(FilesTest, ChannelErrors) {
  write_bytes(at("in.txt"), "x");
  struct Case {
    const char* what;
    std::function<void()> code;
    int error;
  } cases[] = {
      {"channel 0", [&] { files.open(0, "A.TXT", Mode::Output); }, 52},
      {"channel 256", [&] { files.open(256, "A.TXT", Mode::Output); }, 52},
      {"empty name", [&] { files.open(1, "", Mode::Append); }, 52},
      {"channel not open", [&] { files.write(9, "x"); }, 52},
      {"missing file", [&] { files.open(1, "NONE.TXT", Mode::Input); }, 53},
      {"missing directory", [&] { files.open(1, "NODIR\\A.TXT", Mode::Output); }, 76},
      {"refused name", [&] { files.open(1, "A<B.TXT", Mode::Output); }, 64},
      {"open twice for writing",
       [&] {
         // The two names differ only in letter case but mean one file. A file that is already
         // open, even for reading, cannot be opened for appending.
         files.open(1, "IN.TXT", Mode::Input);
         files.open(2, "in.txt", Mode::Append);
       },
       55},
      {"writing to a reading channel",
       [&] {
         files.open(1, "IN.TXT", Mode::Input);
         files.write(1, "x");
       },
       54},
      {"reading from a writing channel",
       [&] {
         // Reading from a writing channel counts as reading past the end, 62, whereas asking that
         // channel for its end is a wrong mode, 54.
         files.open(1, "OUT.TXT", Mode::Output);
         files.read_line(1);
       },
       62},
      {"end-of-data on a writing channel",
       [&] {
         files.open(1, "OUT.TXT", Mode::Output);
         files.at_end(1);
       },
       54},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_of(c.code), c.error);
    // Some rows fail with channel 1 still open, and the next row needs that number.
    files.close_all();
  }
  // A read-only file to write: read_only_test.cc, which runs as an unprivileged user.
}

// A FIFO with a writer that has put a number line into it: a job that opens it unchecked
// would read the number, or wait on it for ever.
class Fifo {
 public:
  explicit Fifo(const fs::path& path) {
    ::mkfifo(path.c_str(), 0666);
    // On Linux, opening a FIFO for both directions does not wait for another process. The
    // descriptor also keeps a writer present, so a reader would find the number and then wait for
    // more.
    fd_ = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    (void)!::write(fd_, " 805 \r\n", 7);
  }
  ~Fifo() { ::close(fd_); }

 private:
  int fd_;
};

TEST_F(FilesTest, OnlyRegularFilesAreOpenedAndNoneWithAWait) {
  Fifo fifo(at("tarvo.ptr"));
  fs::create_symlink("/dev/zero", at("zero.dat"));
  fs::create_directory(at("dir.sys"));
  struct Case {
    const char* name;
    Mode mode;
  } cases[] = {
      {"TARVO.PTR", Mode::Input},  {"TARVO.PTR", Mode::Output}, {"TARVO.PTR", Mode::Append},
      {"TARVO.PTR", Mode::Random}, {"ZERO.DAT", Mode::Input},   {"ZERO.DAT", Mode::Output},
      {"DIR.SYS", Mode::Random},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(static_cast<int>(c.mode)));
    // The read belongs to the check: if `open` let the FIFO through, the waiting number would be
    // read and no error would come back.
    EXPECT_EQ(error_of([&] {
                files.open(1, c.name, c.mode);
                files.read_number(1);
              }),
              75);
    files.close_all();
  }
}

TEST_F(FilesTest, FilesNamedByStrangersAreNeverOpenedThroughALink) {
  write_bytes(at("profile"), "the sysop's own\n");
  fs::create_symlink(at("profile"), at("evil.p01"));
  fs::create_symlink(at("profile"), at("evil.cor"));
  EXPECT_EQ(error_of([&] { files.open_no_link(1, "EVIL.P01", Mode::Output); }), 75);
  EXPECT_EQ(error_of([&] { files.open_no_link(1, "EVIL.COR", Mode::Append); }), 75);
  // The unchanged content shows that the link was refused before anything was emptied or written
  // through it.
  EXPECT_EQ(read_bytes(at("profile")), "the sysop's own\n");
  files.open_no_link(1, "GOOD.P01", Mode::Output);
  files.close(1);
  EXPECT_TRUE(fs::exists(at("good.p01")));
  files.open(1, "EVIL.COR", Mode::Input);  // the job's own opens follow links the sysop set
  EXPECT_EQ(files.read_line(1), "the sysop's own");
  files.close(1);
}

TEST_F(FilesTest, LowestFreeChannel) {
  EXPECT_EQ(files.free_channel(), 1);
  files.open(1, "A.TXT", Mode::Output);
  files.open(3, "B.TXT", Mode::Output);
  // Channels 1 and 3 are in use, so the gap between them is given, not the number after the
  // highest.
  EXPECT_EQ(files.free_channel(), 2);
  files.close(1);
  EXPECT_EQ(files.free_channel(), 1);
  files.close_all();
  EXPECT_EQ(error_of([&] { files.close(3); }), 52);
}

TEST_F(FilesTest, DeleteByWildcard) {
  for (auto n : {"a.err", "B.ERR", "c.p01", "keep.cor"}) write_bytes(at(n), "x");
  files.remove("*.ERR");
  EXPECT_FALSE(fs::exists(at("a.err")));
  EXPECT_FALSE(fs::exists(at("B.ERR")));
  EXPECT_TRUE(fs::exists(at("c.p01")));
  EXPECT_EQ(error_of([&] { files.remove("*.ERR"); }), 53);
  EXPECT_EQ(error_of([&] { files.remove("NODIR\\*.ERR"); }), 76);
  // The host would allow this deletion, since it asks for rights on the directory and not on the
  // file. The refusal of read-only files comes from `remove`.
  fs::permissions(at("c.p01"), fs::perms::owner_read);
  EXPECT_EQ(error_of([&] { files.remove("C.P01"); }), 75) << "read-only";
  files.open(1, "KEEP.COR", Mode::Input);
  EXPECT_EQ(error_of([&] { files.remove("KEEP.COR"); }), 55) << "open";
}

TEST_F(FilesTest, DeletingANameTakesOneFileWhateverTheCase) {
  for (auto n : {"a.p01", "A.P01", "b.p01", "B.p01"}) write_bytes(at(n), n);
  // Both `a.p01` and `A.P01` fit the name in DOS terms, but a name without wildcards removes one
  // file. The second call then falls back to the spelling that is left.
  files.remove("A.P01");
  EXPECT_FALSE(fs::exists(at("A.P01")));
  EXPECT_TRUE(fs::exists(at("a.p01"))) << "the exact spelling, and that file alone";
  files.remove("A.P01");
  EXPECT_FALSE(fs::exists(at("a.p01")));
  // Neither `b.p01` nor `B.p01` is spelled `b.P01`, and `B` sorts before `b`.
  files.remove_if_present("b.P01");
  EXPECT_FALSE(fs::exists(at("B.p01"))) << "no exact spelling: the first in byte order";
  EXPECT_TRUE(fs::exists(at("b.p01")));
}

TEST_F(FilesTest, TextSavedInPiecesIsTheTextWholeAndNoneRemovesTheFile) {
  // More than one output block, in pieces of every size up to a block and beyond it.
  std::string whole;
  std::vector<std::string> pieces;
  // The sizes lie around the 65536-byte block: far below, one less, exact and beyond, 201087 bytes
  // in all. The empty piece in the middle must neither end the text nor remove the file.
  for (size_t size : {1u, 70000u, 13u, 65536u, 0u, 65535u, 2u}) {
    // Each piece is filled with a letter of its own, so a lost, repeated or misplaced piece would
    // change the result.
    pieces.push_back(std::string(size, static_cast<char>('a' + pieces.size())));
    whole += pieces.back();
  }
  write_bytes(at("ref.txt"), "old");
  files.save_pieces("REF.TXT", [&](const Files::PieceWriter& write) {
    for (const std::string& piece : pieces) write(piece);
  });
  EXPECT_EQ(read_bytes(at("ref.txt")), whole);
  // The text must not stay behind under the `.new` name once the save is done.
  EXPECT_FALSE(fs::exists(at("ref.txt.new")));

  // A failure while the pieces are made leaves the old file as it was.
  EXPECT_THROW(files.save_pieces("REF.TXT", [&](const Files::PieceWriter& write) {
                 // This is more than one output block, so the failure comes when part of the new
                 // text may already have been written out.
                 write(std::string(100000, 'x'));
                 fail(Error::DiskFull);
               }),
               BasicError);
  EXPECT_EQ(read_bytes(at("ref.txt")), whole);

  // A text that is empty as a whole removes the file instead of leaving one of no bytes.
  files.save_pieces("REF.TXT", [](const Files::PieceWriter& write) { write(""); });
  EXPECT_FALSE(fs::exists(at("ref.txt")));
  files.open(1, "REF.TXT", Mode::Output);  // the name is free again, in lower case
  files.close(1);
  EXPECT_TRUE(fs::exists(at("ref.txt")));
}

}  // namespace
}  // namespace tarvo

// Appending finds an end-of-file mark only among the last 128 bytes: both sides of that edge.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "dos/files.h"

namespace tarvo {
namespace {

using testing::InDir;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// An append starts at a mark found in the window and overwrites from there without shortening the
// file. In the first case the mark is byte 172 of 300, just inside; the five bytes of NEW and its
// line end replace it and four of the b's, so 123 of 127 remain.
TEST(EndOfFileMark, TheWindowOfTheLast128BytesWhenAppending) {
  const std::string mark = "\x1a";
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"first byte of the window", std::string(172, 'a') + mark + std::string(127, 'b'),
       std::string(172, 'a') + "NEW\r\n" + std::string(123, 'b')},
      {"one byte before the window", std::string(171, 'a') + mark + std::string(128, 'b'),
       std::string(171, 'a') + mark + std::string(128, 'b') + "NEW\r\n"},
      {"file of 128 bytes, mark first", mark + std::string(127, 'b'),
       "NEW\r\n" + std::string(123, 'b')},
      {"file of 129 bytes, mark first", mark + std::string(128, 'b'),
       mark + std::string(128, 'b') + "NEW\r\n"},
      {"marks on both sides of the edge", mark + std::string(50, 'a') + mark + std::string(77, 'b'),
       mark + std::string(50, 'a') + "NEW\r\n" + std::string(73, 'b')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir tmp;
    // The current directory is changed before the FileSystem is made, because it takes its start
    // directory from there.
    InDir in(tmp.path());
    FileSystem names;
    Files files(names);
    write_bytes(tmp.path() / "mail.in", c.before);
    // The name differs in case from the file on disk, which must still be found.
    files.open(1, "MAIL.IN", Mode::Append);
    files.write_line(1, "NEW");
    files.close(1);
    EXPECT_EQ(read_bytes(tmp.path() / "mail.in"), c.after);
  }
}

}  // namespace
}  // namespace tarvo

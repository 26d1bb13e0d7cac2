// A write that finds the disk full: error 61, and the channel is closed.
#include <gtest/gtest.h>

#include "support/errors.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "dos/files.h"

namespace tarvo {
namespace {

using testing::error_of;
using testing::FileSizeLimit;
using testing::TempDir;

// A file size limit stands in for the full disk, and each mode gets a fresh FileSystem and Files,
// so a failure while writing cannot carry over into appending.
TEST(FullDisk, AWriteThatFindsTheDiskFullClosesTheChannel) {
  TempDir tmp;
  FileSizeLimit full(100000);
  for (Mode mode : {Mode::Output, Mode::Append}) {
    SCOPED_TRACE(mode == Mode::Output ? "writing" : "appending");
    FileSystem names;
    Files files(names);
    files.open(1, testing::dos_path(tmp.path() / "full.txt"), mode);
    // However much the channel holds back, the disk is full by the time it is closed.
    const std::string block(4096, 'x');
    int error = 0;
    // 1024 blocks of 4096 bytes make 4 MiB, far past the 100000-byte limit. The loop ends at the
    // first failure, so error keeps that one and not the 52 that a later write on the closed
    // channel gives.
    for (int i = 0; i < 1024 && error == 0; ++i) error = error_of([&] { files.write(1, block); });
    if (error == 0) error = error_of([&] { files.close(1); });
    EXPECT_EQ(error, 61);
    EXPECT_EQ(files.free_channel(), 1) << "the channel is closed";
    EXPECT_EQ(error_of([&] { files.write(1, "x"); }), 52);
    EXPECT_EQ(error_of([&] { files.close_all(); }), 0) << "nothing left to write out";
  }
}

TEST(FullDisk, ARewriteCutShortByAFullDiskKeepsNoneOfTheEarlierFile) {
  TempDir tmp;
  const auto path = tmp.path() / "part.p01";
  // The old contents are longer than the limit, so a rewrite that went over them in place would
  // leave 'o' from byte 100000 on and a size of 150000.
  testing::write_bytes(path, std::string(150000, 'o'));
  FileSystem names;
  Files files(names);
  files.open(1, testing::dos_path(path), Mode::Output);
  {
    FileSizeLimit full(100000);
    int error = 0;
    for (int i = 0; i < 64 && error == 0; ++i)
      error = error_of([&] { files.write(1, std::string(4096, 'n')); });
    EXPECT_EQ(error, 61);
  }
  const std::string left = testing::read_bytes(path);
  EXPECT_LE(left.size(), 100000u);
  EXPECT_EQ(left.find('o'), std::string::npos);
}

}  // namespace
}  // namespace tarvo

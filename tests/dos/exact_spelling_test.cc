// Where names differ only in letter case, the exact spelling wins over byte order.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"
#include "dos/command.h"
#include "dos/file_system.h"
#include "dos/files.h"

namespace tarvo {
namespace {

using testing::InDir;
using testing::TempDir;
using testing::write_bytes;
namespace fs = std::filesystem;

// In every case the exact spelling sorts after the other one ('T' < 't').
TEST(ExactSpelling, PreferredOverAnotherLetterCase) {
  TempDir tmp;
  auto root = tmp.path();
  // The two spellings must be able to exist side by side, so this test needs a host file system
  // that tells letter cases apart.
  write_bytes(root / "TARVO.CFG", "upper");
  write_bytes(root / "tarvo.cfg", "lower");
  write_bytes(root / "PARTS" / "x.p01", "upper dir");
  write_bytes(root / "parts" / "x.p01", "lower dir");
  InDir in(root);
  FileSystem names;
  // The rule holds for each part of a path separately. `PARTS\X.P01` picks the directory `PARTS`
  // exactly, then falls back to `x.p01` inside it because no `X.P01` is there. It holds also where
  // the file need not exist.
  struct Case {
    const char* dos;
    bool must_exist;
    fs::path host;
  } cases[] = {
      {"tarvo.cfg", true, root / "tarvo.cfg"},
      {"TARVO.CFG", true, root / "TARVO.CFG"},
      {"tarvo.cfg", false, root / "tarvo.cfg"},
      {"parts\\x.p01", true, root / "parts" / "x.p01"},
      {"PARTS\\X.P01", true, root / "PARTS" / "x.p01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(names.file_path(c.dos, c.must_exist).str(), c.host.string());
  }
  // Reading the content shows that opening a channel makes the same choice as `file_path`.
  Files files(names);
  files.open(1, "tarvo.cfg", Mode::Input);
  EXPECT_EQ(files.read_line(1), "lower");
  files.close(1);
}

TEST(ExactSpelling, ProgramsInOneDirectory) {
  TempDir tmp;
  for (const char* name : {"SCAN", "scan"}) {
    write_bytes(tmp.path() / name, "#!/bin/sh\n");
    fs::permissions(tmp.path() / name, fs::perms::owner_all);
  }
  EXPECT_EQ(find_program("scan", tmp.path().string()), (tmp.path() / "scan").string());
  EXPECT_EQ(find_program("SCAN", tmp.path().string()), (tmp.path() / "SCAN").string());
  // `Scan` fits neither file exactly, and `S` (83) sorts before `s` (115), so `SCAN` is taken.
  EXPECT_EQ(find_program("Scan", tmp.path().string()), (tmp.path() / "SCAN").string())
      << "no exact spelling: the first in byte order";
}

}  // namespace
}  // namespace tarvo

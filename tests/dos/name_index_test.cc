#include "dos/name_index.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "dos/file_system.h"

namespace tarvo {
namespace {

using testing::InDir;
using testing::TempDir;
using testing::write_bytes;
namespace fs = std::filesystem;

TEST(NameIndex, ExactSpellingFirstThenByteOrder) {
  NameIndex index;
  for (const char* n : {"picture.p01", "PICTURE.P01", "Picture.p01", "other.txt"}) index.add(n);
  index.add("other.txt");
  EXPECT_EQ(index.size(), 4u) << "a name is there once";
  EXPECT_EQ(index.find("PICTURE.P01", "Picture.p01"), "Picture.p01");
  EXPECT_EQ(index.find("PICTURE.P01", "PICTURE.p01"), "PICTURE.P01") << "first in byte order";
  EXPECT_EQ(index.all("PICTURE.P01"), (std::vector<std::string>{"PICTURE.P01", "Picture.p01", "picture.p01"}));
  index.remove("PICTURE.P01");
  EXPECT_EQ(index.find("PICTURE.P01", "x"), "Picture.p01");
  EXPECT_EQ(index.find("MISSING", "missing"), std::nullopt);
  for (int i = 0; i < 5000; ++i) index.add("f" + std::to_string(i));
  for (int i = 0; i < 5000; i += 2) index.remove("f" + std::to_string(i));
  EXPECT_EQ(index.find("F4999", "f4999"), "f4999");
  EXPECT_EQ(index.find("F4998", "f4998"), std::nullopt);
}

TEST(NameIndex, WhenAListingStillStandsForItsDirectory) {
  const int64_t second = 1'700'000'000;
  const int64_t ns = 1'000'000'000;
  DirStamp then{1, 42, (second - 5) * ns + 7, (second - 5) * ns + 7};
  struct Case {
    const char* what;
    DirStamp now;
    int64_t read_second;
    bool current;
  } cases[] = {
      {"unchanged since an earlier second", then, second, true},
      {"changed in the second it was read in", then, second - 5, false},
      {"change time moved", {1, 42, then.changed_ns + 1, then.modified_ns}, second, false},
      {"modification time moved", {1, 42, then.changed_ns, then.modified_ns + ns}, second, false},
      {"another directory under the name", {1, 43, then.changed_ns, then.modified_ns}, second, false},
      {"another device", {2, 42, then.changed_ns, then.modified_ns}, second, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(still_current(then, c.now, c.read_second), c.current);
  }
}

// The index follows the job's own creates and deletes, and what a command changed.
TEST(NameIndex, KeptCurrentInPlaceAndAfterCommands) {
  TempDir tmp;
  InDir in(tmp.path());
  FileSystem names;
  write_bytes(tmp.path() / "A.TXT", "a");
  EXPECT_EQ(names.file_path("a.txt", true).str(), (tmp.path() / "A.TXT").string());

  // a file another program made while no command ran is looked for when a must-exist open misses
  write_bytes(tmp.path() / "B.TXT", "b");
  EXPECT_EQ(names.file_path("b.txt", true).str(), (tmp.path() / "B.TXT").string());

  // one a command made is found under its own spelling by any later lookup
  write_bytes(tmp.path() / "C.TXT", "c");
  names.after_command();
  EXPECT_EQ(names.file_path("c.txt", false).str(), (tmp.path() / "C.TXT").string());

  fs::remove(tmp.path() / "A.TXT");
  names.removed(testing::host_path(tmp.path() / "A.TXT"));
  EXPECT_EQ(names.file_path("a.txt", false).str(), (tmp.path() / "a.txt").string());
  names.created(testing::host_path(tmp.path() / "E.TXT"));
  EXPECT_EQ(names.file_path("e.txt", false).str(), (tmp.path() / "E.TXT").string());
}

}  // namespace
}  // namespace tarvo

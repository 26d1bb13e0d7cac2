/*
 * Checks how a file name is matched to the host's spelling when the letter case differs: the exact
 * spelling wins, otherwise the first in byte order. The index is driven directly with small tables
 * of names, then compared with a plain set and map that apply the same rule through thousands of
 * changes. Another test settles when a directory's stamps still vouch for a listing. The last goes
 * through FileSystem with real files, where the order of disk change, notice and lookup decides
 * what is found.
 */
#include "dos/name_index.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <set>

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
  EXPECT_EQ(index.find("Picture.p01"), "Picture.p01");
  // No spelling matches this query exactly. Capitals come before small letters in ASCII, so the
  // 'I' (0x49) puts PICTURE.P01 ahead of Picture.p01 and picture.p01.
  EXPECT_EQ(index.find("PICTURE.p01"), "PICTURE.P01") << "first in byte order";
  EXPECT_EQ(index.all("PICTURE.P01"), (std::vector<std::string>{"PICTURE.P01", "Picture.p01", "picture.p01"}));
  index.remove("PICTURE.P01");
  EXPECT_EQ(index.find("PICTURE.P01"), "Picture.p01");
  EXPECT_EQ(index.find("missing"), std::nullopt);
  for (int i = 0; i < 5000; ++i) index.add("f" + std::to_string(i));
  for (int i = 0; i < 5000; i += 2) index.remove("f" + std::to_string(i));
  EXPECT_EQ(index.find("f4999"), "f4999");
  EXPECT_EQ(index.find("f4998"), std::nullopt);
}

// The lower-case 8.3 names and the rest are kept apart: the rules hold across both.
TEST(NameIndex, LowerCaseNamesAndTheirTwins) {
  // An exact spelling changes what find gives but not the order of all: with Part.P01 and part.p01
  // present, asking for part.p01 finds part.p01, while the list still starts with Part.P01.
  struct Case {
    const char* what;
    std::vector<std::string> names;
    const char* query;
    std::optional<std::string> found;
    std::vector<std::string> all;
  } cases[] = {
      {"lower case asked in capitals", {"m_001234.mes"}, "M_001234.MES", "m_001234.mes", {"m_001234.mes"}},
      {"no extension", {"readme"}, "README", "readme", {"readme"}},
      {"a capital twin comes first", {"part.p01", "Part.P01"}, "PART.P01", "Part.P01", {"Part.P01", "part.p01"}},
      {"the exact lower-case spelling first", {"Part.P01", "part.p01"}, "part.p01", "part.p01", {"Part.P01", "part.p01"}},
      {"no other name of its letters", {"part.p01"}, "part.p02", std::nullopt, {}},
      {"a point at the end is its own name", {"name."}, "NAME.", "name.", {"name."}},
      {"nor the same as no extension", {"name."}, "name", std::nullopt, {}},
      {"a second point", {"a.b.c"}, "A.B.C", "a.b.c", {"a.b.c"}},
      {"a long name", {"longername.text"}, "LONGERNAME.TEXT", "longername.text", {"longername.text"}},
      {"a blank in it", {"a b.txt"}, "A B.TXT", "a b.txt", {"a b.txt"}},
      {"a byte past ASCII", {"caf\xe9.txt"}, "CAF\xe9.TXT", "caf\xe9.txt", {"caf\xe9.txt"}},
      {"a point first", {".profile"}, ".PROFILE", ".profile", {".profile"}},
      {"eight and three", {"abcdefgh.ijk", "abcdefg.hijk"}, "ABCDEFGH.IJK", "abcdefgh.ijk", {"abcdefgh.ijk"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NameIndex index;
    for (const auto& n : c.names) index.add(n);
    EXPECT_EQ(index.size(), c.names.size());
    EXPECT_EQ(index.find(c.query), c.found);
    EXPECT_EQ(index.all(c.query), c.all);
  }
}

// Thousands of adds and removes in every order against the rule itself, over names of
// both kinds that differ only in case.
TEST(NameIndex, AnswersAsTheRuleOverManyChanges) {
  std::vector<std::string> pool;
  for (int i = 0; i < 400; ++i) {
    // 7919 shares no factor with 100000, so the 400 numbers are distinct: i = 1 gives f7919.p1 and
    // i = 13 gives f2947.p3.
    std::string n = "f" + std::to_string(i * 7919 % 100000) + ".p" + std::to_string(i % 10);
    pool.push_back(n);
    // Each fifth name gets a twin with a capital F, such as f0.p0 and F0.p0; each eleventh gets a
    // longer relative outside 8.3, such as f0.p0x.long.
    if (i % 5 == 0) pool.push_back(std::string(1, 'F') + n.substr(1));
    if (i % 11 == 0) pool.push_back(n + "x.long");
  }
  auto fold = [](std::string n) {
    for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return n;
  };
  NameIndex index;
  std::set<std::string> there;
  std::map<std::string, std::set<std::string>> by_letters;
  uint32_t seed = 12345;
  // The unsigned product wraps at 32 bits. The low bits of such a generator repeat in short
  // cycles, so the choice drops the lowest eight. With the fixed seed a failing step comes back in
  // the next run.
  auto next = [&] { return seed = seed * 1103515245 + 12345, (seed >> 8) % pool.size(); };
  for (int step = 0; step < 20000; ++step) {
    const std::string& n = pool[next()];
    if (step % 3 == 0) {
      index.remove(n);
      there.erase(n);
      by_letters[fold(n)].erase(n);
    } else {
      index.add(n);
      there.insert(n);
      by_letters[fold(n)].insert(n);
    }
    // The comparison goes through the whole pool, so it is made at 80 of the 20000 steps. 251 is
    // no multiple of 3, so these fall after removes as well as adds: step 251 is an add, 753 a
    // remove.
    if (step % 251 != 0) continue;
    ASSERT_EQ(index.size(), there.size()) << step;
    for (const auto& q : pool) {
      for (const std::string& asked : {q, fold(q)}) {
        const auto& letters = by_letters[fold(asked)];
        std::vector<std::string> same(letters.begin(), letters.end());
        std::optional<std::string> want;
        if (there.count(asked)) want = asked;
        else if (!same.empty()) want = same.front();
        ASSERT_EQ(index.find(asked), want) << asked << " at step " << step;
        ASSERT_EQ(index.all(asked), same) << asked << " at step " << step;
      }
    }
  }
}

TEST(NameIndex, WhenAListingStillStandsForItsDirectory) {
  const int64_t second = 1'700'000'000;
  const int64_t ns = 1'000'000'000;
  DirStamp then{1, 42, (second - 5) * ns + 7, (second - 5) * ns + 7};
  struct Case {
    const char* what;
    DirStamp now;
    // Equal stamps alone do not settle it, since a change later in the second of the reading could
    // leave them as they were. A directory changed at second - 5 and read at second - 5 is
    // therefore not current.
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
  // No command has run since the file went, so the index is told of it by this call. The lookup
  // then gives the name as it was asked for, a.txt.
  names.removed(testing::host_path(tmp.path() / "A.TXT"));
  EXPECT_EQ(names.file_path("a.txt", false).str(), (tmp.path() / "a.txt").string());
  // E.TXT is never written to disk, so the capitals in the answer can come from this call alone.
  names.created(testing::host_path(tmp.path() / "E.TXT"));
  EXPECT_EQ(names.file_path("e.txt", false).str(), (tmp.path() / "E.TXT").string());
}

}  // namespace
}  // namespace tarvo

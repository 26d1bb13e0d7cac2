/*
 * Checks the rules that tie DOS 8.3 names to host names, each with a table or a list of examples.
 * `checked_name` brings a name given by a program into 8.3 form or raises error 64, `visible_name`
 * decides which host files a DOS program may see, and `matches` compares a name with a wildcard
 * pattern.
 */
#include "dos/dos_name.h"

#include <gtest/gtest.h>

#include "support/errors.h"

namespace tarvo {
namespace {

using testing::error_of;

// Without a dot, characters after the eighth spill into the extension and those after the eleventh
// are dropped: `ABCDEFGHIJKLM` becomes `ABCDEFGH.IJK`. With a dot, a long extension is cut but a
// long first part is refused, so `$(REBOOT).P01`, with nine characters before the dot, fails where
// `$(RM).P01` passes.
TEST(DosName, EightThreeRules) {
  struct Case {
    const char* given;
    const char* taken;  // nullptr: refused with error 64
  } cases[] = {
      {"PICTURE.P01", "PICTURE.P01"},
      {"tarvo.cfg", "tarvo.cfg"},
      {"NAME", "NAME"},
      {"NAME.", "NAME"},
      {"ABCDEFGHIJK", "ABCDEFGH.IJK"},
      {"ABCDEFGHIJKLM", "ABCDEFGH.IJK"},
      {"FILE.TEXT", "FILE.TEX"},
      {"CORRECTION1.", nullptr},
      {"ABCDEFGHIJ.TXT", nullptr},
      {"A.B.C", nullptr},
      {"PICTURE..P00", nullptr},
      {".P01", nullptr},
      {"", nullptr},
      {"A\"B", nullptr},
      {"A+B", nullptr},
      {"A,B", nullptr},
      {"A;B", nullptr},
      {"A<B", nullptr},
      {"A=B", nullptr},
      {"A>B", nullptr},
      {"A[B]", nullptr},
      {"A|B", nullptr},
      {"A B", "A B"},
      {" NAME.COR", " NAME.COR"},
      {"MY FILE.P01", "MY FILE.P01"},
      {"AB .P01", "AB.P01"},  // DOS drops the blanks that end a name or an extension
      {"AB.P6 ", "AB.P6"},
      {"AB  .P  ", "AB.P"},
      {"AB.   ", "AB"},
      {"   .P01", nullptr},
      {"A\tB", nullptr},
      {"*.P01", nullptr},
      {"M_000805.MES", "M_000805.MES"},
      {"12345678.MES", "12345678.MES"},
      {"$(RM).P01", "$(RM).P01"},
      {"$(REBOOT).P01", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    std::string taken;
    int error = error_of([&] { taken = dos::checked_name(c.given); });
    if (c.taken) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(taken, c.taken);
    } else {
      EXPECT_EQ(error, 64);
    }
  }
}

// This is stricter than `checked_name`: `name.text` and `name.` are not shortened but hidden,
// since the shortened name would no longer be the one on the host.
TEST(DosName, VisibleHostNames) {
  EXPECT_TRUE(dos::visible_name("picture.p01"));
  EXPECT_TRUE(dos::visible_name("README"));
  EXPECT_FALSE(dos::visible_name(".hidden"));
  EXPECT_FALSE(dos::visible_name("longer-name.txt"));
  EXPECT_FALSE(dos::visible_name("a.b.c"));
  EXPECT_FALSE(dos::visible_name("name.text"));
  EXPECT_FALSE(dos::visible_name("name."));
  EXPECT_TRUE(dos::visible_name("a b.txt"));
  EXPECT_FALSE(dos::visible_name("ab .p01")) << "no DOS name ends in a blank";
  EXPECT_FALSE(dos::visible_name("ab.p6 "));
}

// A `?` at the end of a part may stand for nothing, so `A?` matches `A`. In `A?B` it uses up the
// `B` of `AB`, and the pattern's own `B` finds nothing left. A `*` stops at the dot, so `*` alone
// leaves out `HAS.EXT`, while `*.*` also takes names without an extension.
TEST(DosName, Patterns) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.P*", "NAME.P01", true},      {"*.P*", "NAME.P", true},    {"*.P*", "NAME.PCX", true},
      {"*.P*", "NAME", false},         {"*.P*", "NAME.COR", false}, {"*.P*", "FILES.DAT", false},
      {"*.P01", "picture.p01", true},  {"*.P01", "PICTURE.P02", false},
      {"*.ERR", "PICTURE.ERR", true},  {"*.*", "ANY", true},
      {"*.*", "ANY.THI", true},        {"*", "NOEXT", true},        {"*", "HAS.EXT", false},
      {"A?", "A", true},               {"A?", "AB", true},          {"A?", "ABC", false},
      {"A?B", "AB", false},            {"TARVO.REF", "tarvo.ref", true},
      {"P*.P0?", "PICTURE.P0A", true}, {"*.P0?", "PICTURE.P0", true},
      {"*.P0?", "PICTURE.P", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    EXPECT_EQ(dos::matches(c.pattern, c.name), c.matches);
  }
}

}  // namespace
}  // namespace tarvo

/*
 * Checks the string functions at their edges: positions count from 1, lengths beyond the text are
 * cut to what is there, and negative lengths or a start of 0 raise error 5.
 */
#include "basic/text.h"

#include <gtest/gtest.h>

#include "support/errors.h"

namespace tarvo {
namespace {

using testing::error_of;
using namespace text;

TEST(Text, Position) {
  struct Case {
    const char* text;
    const char* sought;
    int start;
    // Counted from the start of the text, not from start: "c" in "abcabc" sought from 4 is at 6. 0
    // means not found. An empty sought text is found at start itself, unless start lies past the
    // end.
    int found;
  } cases[] = {
      {"PICTURE.ERR", "PICTURE", 1, 1}, {"MYTEST.ERR", "TEST", 1, 3}, {"abcabc", "c", 4, 6},
      {"abc", "", 2, 2},                {"abc", "", 4, 0},            {"", "", 1, 0},
      {"", "a", 1, 0},                  {"abc", "d", 1, 0},           {"abc", "a", 5, 0},
      {"Test.err", "TEST", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.sought);
    EXPECT_EQ(position(c.text, c.sought, c.start), c.found);
  }
  EXPECT_EQ(error_of([] { position("abc", "a", 0); }), 5);
}

TEST(Text, PiecesAndTheirErrors) {
  EXPECT_EQ(left("PICTURE", 3), "PIC");
  EXPECT_EQ(left("PIC", 10), "PIC");
  EXPECT_EQ(left("PIC", 0), "");
  EXPECT_EQ(right("12345", 1), "5");
  EXPECT_EQ(right("12", 4), "12");
  EXPECT_EQ(middle("go_7+. 002", 8, 3), "002");
  EXPECT_EQ(middle("short", 4, 10), "rt");
  EXPECT_EQ(middle("short", 9, 2), "");
  struct Case {
    const char* what;
    // Wrapped in a function so that the error is raised inside error_of, not while the table is
    // built.
    std::function<void()> code;
  } failing[] = {
      {"left -1", [] { left("a", -1); }},         {"right -1", [] { right("a", -1); }},
      {"middle start 0", [] { middle("a", 0, 1); }}, {"middle n -1", [] { middle("a", 1, -1); }},
      {"blanks -1", [] { blanks(-1); }},
  };
  for (const auto& c : failing) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_of(c.code), 5);
  }
}

TEST(Text, TrimsCaseAndCharacters) {
  // Only blanks are trimmed; a tab stops the trimming and stays.
  EXPECT_EQ(trim_leading("  \tgo "), "\tgo ");
  EXPECT_EQ(trim_trailing(" go\t  "), " go\t");
  EXPECT_EQ(trim_leading("   "), "");
  // The byte 0xE4 stays as it is.
  EXPECT_EQ(upper("Yes, n0bbs \xe4"), "YES, N0BBS \xe4");
  EXPECT_EQ(repeat(3, 7), "\a\a\a");
  EXPECT_EQ(blanks(15).size(), 15u);
}

TEST(Text, ControlCharactersVisible) {
  // A control byte is shown as ^ and the character 64 higher: 0x1B + 0x40 is "[". 0x7F becomes ^?,
  // and the explicit length keeps the NUL in the text.
  EXPECT_EQ(visible(std::string("a\x1b[31mb\0\x1f\x7f~\xe4", 12)), "a^[[31mb^@^_^?~\xe4");
  EXPECT_EQ(visible("plain"), "plain");
}

}  // namespace
}  // namespace tarvo

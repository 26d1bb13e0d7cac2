/*
 * Checks line, field and number reading on texts held in memory. LineEnds pins read_line against
 * written-out results; all_lines then serves as the yardstick for LinePieces, so a fault in
 * read_line can show up in both. LinePieces is used in a fixed order: start opens a line, next
 * runs until it gives false, and then start is called again. The whole-line calls plain_line and
 * crlf_lines come between lines, before start. Reading uses up a source, so each case builds its
 * own.
 */
#include "basic/line_reading.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/errors.h"
#include "basic/field_reading.h"

namespace tarvo {
namespace {

using testing::error_of;

// at_end is asked before each read because read_line fails with 62 when nothing is left; empty
// data thus gives no lines instead of an error.
std::vector<std::string> all_lines(const std::string& data) {
  ByteSource in = ByteSource::of_text(data);
  std::vector<std::string> lines;
  while (!in.at_end()) lines.push_back(read_line(in));
  return lines;
}

// In "a\r\rb" the first CR ends "a"; the byte after it is no LF and stays, so the second CR ends
// an empty line.
TEST(LineReading, LineEnds) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* what;
    // A std::string with an explicit length keeps NUL bytes, where a plain literal would end at
    // the first. Literals are split after \x1a because a following "c" would be read as part of
    // the hex escape.
    std::string data;
    Lines lines;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"LF alone", "a\nb\n", {"a", "b"}},
      {"no end on the last line", "a\r\nlast", {"a", "last"}},
      {"empty lines", "\r\n\r\nx", {"", "", "x"}},
      {"NUL bytes dropped", std::string("n\0u\0l\r\n", 7), {"nul"}},
      {"end-of-file mark ends the data", "a\r\nb\x1a" "c\r\n", {"a", "b"}},
      {"mark at the start", "\x1a" "abc", {}},
      {"empty file", "", {}},
      {"CR CR", "a\r\rb", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(all_lines(c.data), c.lines);
  }
}

TEST(LineReading, NoLengthLimitAndNothingPastTheEnd) {
  std::string long_line(200000, 'x');
  // The mark directly follows the line end, so a byte remains in the source although at_end must
  // already be true.
  ByteSource in = ByteSource::of_text(long_line + "\r\n\x1a");
  EXPECT_EQ(read_line(in), long_line);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(error_of([&] { read_line(in); }), 62);
  EXPECT_EQ(error_of([&] { read_line(in); }), 62) << "the mark is never consumed";
}

// With an 8-byte buffer every rule meets lines longer than the buffer and ends split at
// its edge; the pieces of a line joined give the line.
TEST(LineReading, LinesInPiecesOfAnyLength) {
  // Seven digits and a CR fill the 8-byte buffer, so an LF after them arrives only with the next
  // fill. Where "2" follows instead, that byte must not be lost in the look for an LF.
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"short lines", "a\r\nbc\r\n"},
      {"long lines", std::string(50, 'x') + "\r\n" + std::string(17, 'y') + "\nz"},
      {"CR LF split at the buffer's edge", "1234567\r\n2\r\n"},
      {"CR at the buffer's edge, no LF", "1234567\r" "2345678\r\r"},
      {"NUL bytes in a long line", std::string("abc\0def\0\0ghijklmnop\r\n", 22)},
      {"mark in a long line", std::string(20, 'm') + "\x1a" "after"},
      {"CR-only lines", "a\rb\rc\rdefghijklmn\ro"},
      {"a NUL after the last line", std::string("last\r\n\0", 7)},
      {"plain lines of both ends between others", "ab\r\ncd\nx\ry\r\n\r\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ByteSource in = ByteSource::of_text(c.data, 8);
    LinePieces lines(in);
    std::vector<std::string> joined;
    // An empty line has no pieces: start gives true, next gives false at once, and an empty string
    // is still added.
    while (lines.start()) {
      std::string line;
      std::string_view piece;
      while (lines.next(piece)) {
        // A piece fits in the buffer and is never empty, so a long line must arrive as several.
        EXPECT_LE(piece.size(), 8u);
        EXPECT_FALSE(piece.empty());
        line.append(piece);
      }
      joined.push_back(line);
    }
    EXPECT_EQ(joined, all_lines(c.data));

    // Plain lines taken whole where they can be, the others in pieces: the same lines.
    // And CR LF lines many at a time before those, when runs is set.
    auto read_mixed = [&](bool runs) {
      ByteSource source = ByteSource::of_text(c.data, 8);
      LinePieces mixed(source);
      std::vector<std::string> taken;
      // The fastest way is tried first. A false from crlf_lines or plain_line means only that it
      // cannot take what comes next, not that the data has ended, so only start may end the loop.
      for (;;) {
        std::string_view text;
        size_t last_begins = 0;
        bool cr_lf = false;
        if (runs && mixed.crlf_lines(text, last_begins)) {
          // The run ends with a CR LF, so find succeeds each time: in "ab\r\ncd\r\n" the ends are
          // at 2 and 6, and at moves from 0 to 4 to 8.
          for (size_t at = 0; at < text.size();) {
            size_t end = text.find("\r\n", at);
            taken.emplace_back(text.substr(at, end - at));
            at = end + 2;
          }
          continue;
        }
        if (mixed.plain_line(text, cr_lf)) {
          taken.emplace_back(text);
          continue;
        }
        if (!mixed.start()) break;
        std::string line;
        std::string_view piece;
        while (mixed.next(piece)) line.append(piece);
        taken.push_back(line);
      }
      return taken;
    };
    EXPECT_EQ(read_mixed(false), all_lines(c.data));
    EXPECT_EQ(read_mixed(true), all_lines(c.data));
  }
}

// The CR LF lines at the reading position, taken as one: where they end and where the last
// of them begins, sixteen bytes a step with line ends on and across the steps' edges.
TEST(LineReading, CrLfLinesManyAtATime) {
  // Fifteen letters put the CR on the last byte of a sixteen-byte step and the LF on the first of
  // the next; fourteen make the line end fill the step exactly.
  const std::string x15(15, 'x'), x14(14, 'x');
  struct Case {
    const char* what;
    std::string data;
    // Both count bytes from the start, line ends included. For fifteen letters, CR LF and
    // "yz\r\n", the last line begins at 17 and 21 bytes are taken.
    size_t taken, last_begins;  // 0 taken: none
  } cases[] = {
      {"two short lines", "ab\r\ncd\r\n", 8, 4},
      {"one line", "abc\r\n", 5, 0},
      {"empty lines", "\r\n\r\n\r\n", 6, 4},
      {"CR LF across a step's edge", x15 + "\r\n" + "yz\r\n", 21, 17},
      {"LF alone first", "\nab\r\n", 0, 0},
      {"line not ended", "ab\r\ncd", 4, 0},
      {"CR at the very end", "ab\r\ncd\r", 4, 0},
      {"CR as the step's last byte, then the end", x14 + "\r\n" + x15 + "\r", 16, 0},
      {"CR alone", "ab\r\nc\rd\r\n", 4, 0},
      {"CR CR LF", "ab\r\nc\r\r\n", 4, 0},
      {"LF alone after lines", x15 + "\r\n" + "ab\r\nc\nd\r\n", 21, 17},
      {"NUL in the second line", std::string("ab\r\nc\0d\r\n", 10), 4, 0},
      {"NUL at a step's start", x14 + "\r\n" + std::string("\0z\r\n", 4), 16, 0},
      {"many steps", std::string(100, 'q') + "\r\n" + std::string(40, 'r') + "\r\n", 144, 102},
      {"up to the end-of-file mark", "ab\r\ncd\r\n\x1a" "ef\r\n", 8, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ByteSource in = ByteSource::of_text(c.data, 256);
    LinePieces lines(in);
    in.buffered();  // nothing is read for the lines themselves
    std::string_view text;
    // No case expects 99, so a value that was never set shows up as a mismatch.
    size_t last_begins = 99;
    ASSERT_EQ(lines.crlf_lines(text, last_begins), c.taken != 0);
    if (c.taken == 0) {
      // A refused call must not move the position, or the caller could not read the same line
      // another way.
      EXPECT_EQ(lines.offset(), 0u) << "nothing taken";
      continue;
    }
    EXPECT_EQ(text, std::string_view(c.data).substr(0, c.taken));
    EXPECT_EQ(last_begins, c.last_begins);
    // The position moves past complete lines only: "ab\r\ncd" stops at 4, leaving "cd" to be read
    // in pieces.
    EXPECT_EQ(lines.offset(), c.taken);
  }
}

// The first line is 30 letters and CR LF, so the second begins at 32. With an 8-byte buffer, going
// back to 0 needs data that has long left the buffer.
TEST(LineReading, RewindToALineReadBefore) {
  std::string data = std::string(30, 'a') + "\r\nsecond\r\n";
  ByteSource in = ByteSource::of_text(data, 8);
  LinePieces lines(in);
  std::string_view piece;
  ASSERT_TRUE(lines.start());
  // The line is read to its end before start is called for the next one.
  while (lines.next(piece)) {
  }
  ASSERT_TRUE(lines.start());
  uint64_t second = lines.line_start();
  EXPECT_EQ(second, 32u);
  while (lines.next(piece)) {
  }
  // The first rewind goes back from the end of the second line; the other goes to 32, where
  // reading the first line again has just ended.
  for (uint64_t at : {uint64_t{0}, second}) {
    lines.rewind(at);
    ASSERT_TRUE(lines.start());
    std::string line;
    while (lines.next(piece)) line.append(piece);
    EXPECT_EQ(line, at == 0 ? std::string(30, 'a') : "second");
  }
}

// A line end closes a field as a comma does, so the fields of several records come out as one
// list. Blanks and tabs around an unquoted field go, those inside it stay.
TEST(FieldReading, QuotedFields) {
  using Fields = std::vector<std::string>;
  struct Case {
    const char* what;
    std::string data;
    Fields fields;
  } cases[] = {
      {"a record", "\"PICTURE\",\"QQ1AB\"\r\n", {"PICTURE", "QQ1AB"}},
      {"comma and blank inside quotes", "\"A B,C\",\"D\"\r\n", {"A B,C", "D"}},
      {"unquoted field", "\"A B\",C\r\n", {"A B", "C"}},
      {"unquoted trimmed", "  x y  ,\tz\r\n", {"x y", "z"}},
      {"empty fields", "\"\",\"\"\r\n", {"", ""}},
      {"record cut short takes the next line", "\"A\"\r\n\"B\",\"C\"\r\n", {"A", "B", "C"}},
      {"NUL dropped", std::string("\"N\0L\",\"x\"\r\n", 11), {"NL", "x"}},
      {"LF line ends", "\"a\",\"b\"\n\"c\",\"d\"\n", {"a", "b", "c", "d"}},
      {"unclosed quote", "\"abc", {"abc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ByteSource in = ByteSource::of_text(c.data);
    Fields got;
    while (!in.at_end()) got.push_back(read_field(in));
    EXPECT_EQ(got, c.fields);
  }
  // The line end is used up with the last field; otherwise the second read would give an empty
  // field and not error 62.
  ByteSource in = ByteSource::of_text("\"only\"\r\n");
  read_field(in);
  EXPECT_EQ(error_of([&] { read_field(in); }), 62);
}

TEST(FieldReading, Numbers) {
  struct Case {
    const char* what;
    std::string data;
    double value;
    // 0 stands for no error. Text that is no number, such as "abc", is not an error and gives 0,
    // while data with only blanks or NUL bytes fails with 62.
    int error;
  } cases[] = {
      {"printed form", " 805 \r\n", 805, 0},
      {"digits alone", "123", 123, 0},
      {"negative", "-5", -5, 0},
      {"first item only", " 12 34\r\n", 12, 0},
      {"comma ends it", "7,8", 7, 0},
      {"empty file", "", 0, 62},
      {"blanks only", "    ", 0, 62},
      {"blank lines only", "  \r\n\r\n", 0, 62},
      {"not a number", "abc\r\n", 0, 0},
      {"NUL before the digits", std::string("\0" "800\r\n", 6), 800, 0},
      {"NUL among blanks and digits", std::string(" \0 8\0" "05\0 \r\n", 10), 805, 0},
      {"NUL bytes only", std::string("\0\0 \0", 4), 0, 62},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ByteSource in = ByteSource::of_text(c.data);
    // No case expects -1, so the 0 for "abc" must really have been returned.
    double value = -1;
    EXPECT_EQ(error_of([&] { value = read_number(in); }), c.error);
    if (c.error == 0) {
      EXPECT_EQ(value, c.value);
    }
  }
}

}  // namespace
}  // namespace tarvo

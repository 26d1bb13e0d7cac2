/*
 * Checks a screen of 25 rows and 80 columns, counted from 1, that keeps its text in memory and may
 * also send it to an output. Most tests use no output and read rows and the cursor back; the later
 * ones capture what the plain and terminal outputs receive. A print ends its line and moves the
 * cursor to the next row unless its second argument is false.
 */
#include "host/screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "support/errors.h"

namespace tarvo {
namespace {

using testing::error_of;

TEST(Screen, WritingNeverClearsTheRestOfARow) {
  Screen s(Screen::Output::None);
  s.clear();
  s.locate(4, 1);
  s.print("M_000805.MES" + std::string(15, ' '));
  s.locate(4, 14);
  s.print("[7+ found]");
  EXPECT_EQ(s.row(4), "M_000805.MES [7+ found]");
  s.locate(4, 1);
  // The name and its blanks cover columns 1 to 27, and the old mark filled 14 to 23, so the blanks
  // are what removes it.
  s.print("M_000806.MES" + std::string(15, ' '));
  EXPECT_EQ(s.row(4), "M_000806.MES");
  s.locate(5, 1);
  s.print("PROGRAM.P01");
  s.locate(5, 1);
  // Seven characters replace PROGRAM and leave the old .P01 standing behind them.
  s.print("PIC.P01");
  EXPECT_EQ(s.row(5), "PIC.P01.P01");
  EXPECT_EQ(s.cursor_row(), 6);
  EXPECT_EQ(s.cursor_column(), 1);
}

TEST(Screen, ControlCharactersFromTheAirAreShownNotObeyed) {
  Screen s(Screen::Output::None);
  s.clear();
  s.locate(5, 1);
  s.print("EVIL\x1b[2J\a.P01");
  // A control character is shown as a caret and its code with bit 0x40 flipped: 0x1b becomes 0x5b,
  // a bracket, and the text's own bracket follows it.
  EXPECT_EQ(s.row(5), "EVIL^[[2J^G.P01");
  // anywhere in a longer text, next to bytes that are no control characters
  struct Case {
    // The same flip turns 0x7f into a question mark and 0 into @. Bytes from 0x80 up pass
    // unchanged.
    std::string text, shown;
  } cases[] = {{"ABCDEFGHIJKL\x7fN", "ABCDEFGHIJKL^?N"},
               {"ABCDEFGH\x1f", "ABCDEFGH^_"},
               {std::string("ABCDEFGHIJKLMNO\0", 16), "ABCDEFGHIJKLMNO^@"},
               {"\x80\xff\x9f\xa0 ~!@ABCDEFGHIJ", "\x80\xff\x9f\xa0 ~!@ABCDEFGHIJ"},
               {"\x01\x80\x80\x80\x80\x80\x80\x80\x80", "^A\x80\x80\x80\x80\x80\x80\x80\x80"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    s.clear();
    s.locate(6, 1);
    s.print(c.text);
    EXPECT_EQ(s.row(6), c.shown);
  }
}

TEST(Screen, WrappingRules) {
  Screen s(Screen::Output::None);
  s.clear();
  s.locate(1, 75);
  s.print("0123456789");  // does not fit the rest of the row: starts on the next
  EXPECT_EQ(s.row(1), "");
  EXPECT_EQ(s.row(2), "0123456789");
  s.locate(3, 1);
  s.print(std::string(85, 'x'));  // longer than a row from column 1: continues below
  EXPECT_EQ(s.row(3), std::string(80, 'x'));
  EXPECT_EQ(s.row(4), "xxxxx");
  EXPECT_EQ(s.cursor_row(), 5);
  s.locate(6, 1);
  s.print(std::string(80, 'y'));  // exactly a row: one line end, no blank row
  EXPECT_EQ(s.cursor_row(), 7);
  s.locate(8, 1);
  s.print("ab", false);
  s.print("cd", false);
  EXPECT_EQ(s.row(8), "abcd");
  EXPECT_EQ(s.cursor_column(), 5);
  s.locate(9, 70);
  // Columns 70 to 80 leave 11 places: enough for abc, too few for the padded 15.
  s.print_padded("abc", 15);  // the blanks count for the fit: starts on the next row
  EXPECT_EQ(s.row(9), "");
  EXPECT_EQ(s.row(10), "abc");
  EXPECT_EQ(s.cursor_row(), 11);
}

TEST(Screen, CursorOutsideTheScreenIsError5) {
  Screen s(Screen::Output::None);
  for (auto spot : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    SCOPED_TRACE(std::to_string(spot.first) + "," + std::to_string(spot.second));
    EXPECT_EQ(error_of([&] { s.locate(spot.first, spot.second); }), 5);
  }
  // 25 and 80 are the last valid row and column; 0 means no error was raised.
  EXPECT_EQ(error_of([&] { s.locate(25, 80); }), 0);
}

// What the screen sends to its output for the writes, up to the screen's end.
std::string drawn(Screen::Output output, const std::function<void(Screen&)>& writes) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = ::open_memstream(&buffer, &size);
  {
    // The inner block ends the screen before the stream is closed, so anything it sends while
    // ending is captured. The buffer and size can be relied on only after the close, and the
    // buffer is then freed here.
    Screen s(output, out);
    writes(s);
  }
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

std::string drawn(Screen::Output output) {
  return drawn(output, [](Screen& s) {
    s.clear();
    s.print("TARVO");
    s.locate(4, 1);
    s.print("M_000805.MES   ");
    s.locate(4, 14);
    s.print("[7+ found]");
    s.finish();
  });
}

TEST(Screen, PlainLinesOffATerminal) {
  // Trailing blanks are dropped, and the mark's write repeats the row from column 1.
  EXPECT_EQ(drawn(Screen::Output::Plain), "TARVO\nM_000805.MES\nM_000805.MES [7+ found]\n");
}

// Each plain line is its row from column 1 to the end of the write that touched it.
TEST(Screen, PlainLineEndsWhereTheWriteEnded) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> writes;
    std::string lines;
  };
  const Case cases[] = {
      {"a shorter name after a longer one",
       [](Screen& s) {
         s.locate(5, 1);
         s.print("NOTES.P0101", false);
         s.locate(5, 1);
         s.print("NOTES.P01", false);
       },
       "NOTES.P0101\nNOTES.P01\n"},
      {"a mark after a name on the same row",
       [](Screen& s) {
         s.locate(4, 1);
         s.print("M_000101.MES" + std::string(15, ' '));
         s.locate(4, 14);
         s.print("[7+ found]");
       },
       "M_000101.MES\nM_000101.MES [7+ found]\n"},
      {"blanks over a longer text stop at the blanks",
       [](Screen& s) {
         s.locate(4, 1);
         s.print("M_000101.MES [7+ found]");
         s.locate(4, 1);
         s.print("M_000102.MES   ");
       },
       "M_000101.MES [7+ found]\nM_000102.MES\n"},
      {"a text wrapped onto the next row",
       [](Screen& s) {
         // The second text leaves a b from the first in column 2 of row 3, yet the plain line is
         // just c, because the write ended in column 1.
         s.locate(2, 1);
         s.print(std::string(80, 'a') + "bb");
         s.locate(2, 1);
         s.print(std::string(81, 'c'));
       },
       std::string(80, 'a') + "\nbb\n" + std::string(80, 'c') + "\nc\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(drawn(Screen::Output::Plain, c.writes), c.lines);
  }
}

TEST(Screen, Vt100OnATerminal) {
  // Each write redraws its row from column 1 and erases the rest with ESC[K. Finishing puts the
  // cursor on the row below the last write.
  EXPECT_EQ(drawn(Screen::Output::Terminal),
            "\x1b[2J\x1b[H"
            "\x1b[1;1HTARVO\x1b[K"
            "\x1b[4;1HM_000805.MES\x1b[K"
            "\x1b[4;1HM_000805.MES [7+ found]\x1b[K"
            "\x1b[5;1H");
}

}  // namespace
}  // namespace tarvo

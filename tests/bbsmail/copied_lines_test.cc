/*
 * Feeds single lines to append_copied_line and compares what it adds to a message body, so that
 * copied text can neither end nor abort the message at the BBS. A slash that would open a piece
 * gets a blank in front, on a new line when it stands further in. NUL and Ctrl-Z are dropped, and
 * the other control characters tried come out in caret form.
 */
#include "bbsmail/copied_lines.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

std::vector<std::string> copied(const std::string& line) {
  std::vector<std::string> body;
  append_copied_line(body, line);
  return body;
}

TEST(CopiedLines, NoPieceTheBbsReadsStartsWithASlash) {
  // The pieces are 79 characters wide: a slash after x79 would open the second piece and goes to a
  // new line, while after x78 it ends the first and stays.
  std::string x79(79, 'x'), x78(78, 'x');
  struct Case {
    const char* what;
    std::string line;
    std::vector<std::string> body;
  } cases[] = {
      {"plain text", "7PLUS error report: PICTURE.GIF", {"7PLUS error report: PICTURE.GIF"}},
      {"empty line", "", {""}},
      {"end of message", "/EX", {" /EX"}},
      {"abort", "/ab", {" /ab"}},
      {"any slash first", "/PICTURE.GIF/", {" /PICTURE.GIF/"}},
      {"slash after a blank", " /EX", {" /EX"}},
      {"slash inside a piece", "a/EX", {"a/EX"}},
      {"end of message at column 80", x79 + "/EX", {x79, " /EX"}},
      {"slash at column 79 stays", x78 + "/EX", {x78 + "/EX"}},
      {"the blank in front moves a slash to column 80", "/" + x78.substr(1) + "/EX",
       {" /" + x78.substr(1), " /EX"}},
      {"every piece of a long line", x79 + x79 + "/AB" + x79.substr(4) + "/EX",
       {x79 + x79, " /AB" + x79.substr(4), " /EX"}},
      {"Ctrl-Z and NUL dropped", std::string("a\x1a" "b\0c", 5), {"abc"}},
      {"dropped bytes do not hide a slash", std::string("\0/EX", 4), {" /EX"}},
      {"control characters shown, never sent raw", "\x1b[2Jbell\a\ttab\x7f", {"^[[2Jbell^G^Itab^?"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto body = copied(c.line);
    EXPECT_EQ(body, c.body);
    // Checks the rule itself on each piece, apart from the lines the table expects.
    for (const auto& out : body)
      for (size_t at = 0; at < out.size(); at += kBbsPieceWidth) EXPECT_NE(out[at], '/') << out;
  }
  std::vector<std::string> body{"Hello OM,"};
  append_copied_line(body, "/EX");
  EXPECT_EQ(body, (std::vector<std::string>{"Hello OM,", " /EX"})) << "appended after what is there";
}

}  // namespace
}  // namespace tarvo

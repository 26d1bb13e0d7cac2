// Copied lines come from stations on the air: a line of theirs read as "/EX" would end the
// message there, and whatever followed would be filed as new messages in anyone's name.
#include "bbsmail/copied_lines.h"

#include "basic/text.h"

namespace tarvo {

void append_copied_line(std::vector<std::string>& body, const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c == '\x1a' || c == '\0') continue;
    // A control character would work on the terminal of whoever reads the message.
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') {
      for (char shown : text::visible(std::string(1, c))) out += shown;
      continue;
    }
    if (c == '/' && out.size() % kBbsPieceWidth == 0) {
      if (!out.empty()) body.push_back(out);
      out.assign(1, ' ');
    }
    out += c;
  }
  body.push_back(out);
}

}  // namespace tarvo

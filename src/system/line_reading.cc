// Line reading of text files as the BBS, the decoder and Linux editors write them.
#include "system/line_reading.h"

#include "system/error.h"

namespace tarvo {

std::string read_line(ByteSource& in) {
  if (in.at_end()) fail(62);
  std::string line;
  for (;;) {
    int c = in.get();
    if (c < 0) break;
    if (c == '\r') {
      if (in.peek() == '\n') in.get();
      break;
    }
    if (c == '\n') break;
    if (c == 0) continue;
    line += static_cast<char>(c);
  }
  return line;
}

}  // namespace tarvo

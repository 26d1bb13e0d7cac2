// Line reading of text files as the BBS, the decoder and Linux editors write them.
#include "system/line_reading.h"

#include "system/error.h"

namespace tarvo {

std::string read_line(ByteSource& in) {
  if (in.at_end()) fail(Error::InputPastEnd);
  std::string line;
  for (;;) {
    std::string_view chunk = in.buffered();
    if (chunk.empty()) return line;  // the end of the data ends the last line
    size_t stop = 0;
    while (stop < chunk.size() && chunk[stop] != '\r' && chunk[stop] != '\n' && chunk[stop] != 0)
      ++stop;
    if (stop == chunk.size()) stop = std::string_view::npos;
    line.append(chunk.substr(0, stop));
    if (stop == std::string_view::npos) {
      in.skip(chunk.size());
      continue;
    }
    char c = chunk[stop];
    in.skip(stop + 1);
    if (c == 0) continue;  // NUL bytes never become part of a line
    if (c == '\r' && in.peek() == '\n') in.get();
    return line;
  }
}

}  // namespace tarvo

// Line reading: CR LF, CR or a lone LF end a line; NUL bytes are dropped; no length limit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "basic/byte_source.h"

namespace tarvo {

std::string read_line(ByteSource& in);  // error 62 when nothing is left

// Lines in pieces, so that a line of any length is read without being held whole. A line
// that fits the reading buffer and holds no NUL byte comes as one piece.
class LinePieces {
 public:
  explicit LinePieces(ByteSource& in) : in_(in) {}
  // Begins the next line; false when nothing is left.
  bool start();
  // The next piece of the line begun; false once the line has ended (its line end is
  // consumed then). A piece stays valid until the next call.
  bool next(std::string_view& piece);
  uint64_t line_start() const { return line_start_; }  // offset of the line in the data
  uint64_t offset() const { return in_.offset(); }      // of the reading position
  // Between lines: the next line when it is buffered whole with its line end (CR LF or a
  // lone LF) and holds no CR, LF or NUL byte before that end, which is most lines of
  // text: its text, and whether it ends in CR LF. The line and its end are taken; for any
  // other line nothing is, and false comes back. Never reads: the text stays valid until
  // the source reads again.
  bool plain_line(std::string_view& text, bool& cr_lf);
  // Between lines: as many whole lines ending in CR LF and holding no other CR, LF or NUL
  // byte as the buffer holds from the reading position on, which is most of a message's
  // text: their bytes with their line ends, taken, and where the last of them begins in
  // them. False, taking nothing, when the next line is no such line. Never reads.
  bool crlf_lines(std::string_view& lines, size_t& last_begins);
  // Back to an offset read before, such as a line's start.
  void rewind(uint64_t offset);

 private:
  size_t line_stop(std::string_view chunk);
  size_t first_lf(std::string_view chunk);
  enum class State { Between, InLine, AfterCr, AfterEnd };
  ByteSource& in_;
  State state_ = State::Between;
  uint64_t line_start_ = 0;
  // A CR-only file holds no LF: where the last search for one ended spares searching
  // the rest of the buffer again for every line.
  bool lf_found_ = false;
  uint64_t lf_ = 0;  // the LF found, or the end of the bytes searched without one
};

}  // namespace tarvo

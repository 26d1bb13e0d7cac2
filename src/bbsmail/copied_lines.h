// Lines copied from a file into a message body, so that the BBS reads them as text only.
#pragma once

#include <string>
#include <vector>

namespace tarvo {

// The width of the pieces in which the BBS reads its import file, each taken as the
// start of a line: one starting "/EX" ends the message, one starting "/AB" aborts it.
constexpr size_t kBbsPieceWidth = 79;

// Appends one copied line to a body: Ctrl-Z and NUL dropped, and no piece of it starting
// with "/" as the BBS reads it. A line that begins with "/" gets one blank in front; a
// longer line where a piece would begin with "/" is split there, and its rest goes on in
// a line of its own, with that blank. Any other line goes in unchanged.
void append_copied_line(std::vector<std::string>& body, const std::string& line);

}  // namespace tarvo

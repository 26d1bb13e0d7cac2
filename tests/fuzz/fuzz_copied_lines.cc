// Lines copied into a message: whatever the line, no piece the BBS reads starts with "/".
#include "bbsmail/copied_lines.h"
#include "fuzz_support.h"

using namespace tarvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> body;
  append_copied_line(body, fuzzing::text_of(data, size));
  for (const auto& line : body) {
    fuzzing::check(line.find_first_of(std::string("\0\x1a", 2)) == std::string::npos,
                   "a NUL or Ctrl-Z copied");
    for (size_t at = 0; at < line.size(); at += kBbsPieceWidth)
      fuzzing::check(line[at] != '/', "a piece starts with a slash");
  }
  return 0;
}

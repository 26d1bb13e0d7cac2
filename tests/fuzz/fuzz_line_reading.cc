// Line reading of any bytes: every line ends, and none holds a line end, a NUL or the mark.
#include "fuzz_support.h"
#include "basic/byte_source.h"
#include "basic/line_reading.h"

using namespace tarvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes = fuzzing::text_of(data, size);
  ByteSource in = ByteSource::of_text(bytes);
  size_t read = 0;
  while (!in.at_end()) {
    std::string line = read_line(in);
    fuzzing::check(line.find_first_of(std::string("\r\n\0\x1a", 4)) == std::string::npos,
                   "a line holds a line end, a NUL or the end-of-file mark");
    read += line.size();
    fuzzing::check(read <= size, "more read than there was");
  }
  fuzzing::answered([&] { read_line(in); });  // past the end: error 62
  return 0;
}

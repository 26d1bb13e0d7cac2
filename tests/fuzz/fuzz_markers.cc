// The marker tests and the names taken from marker lines, on any line.
#include "fuzz_support.h"
#include "scan/extraction.h"

using namespace tarvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line = fuzzing::text_of(data, size);
  if (is_part_marker(line)) {
    fuzzing::answered([&] { base_name_of(line); });
    fuzzing::check(part_number_of(line).size() <= 2, "a part number of more than two characters");
  }
  if (is_correction_marker(line))
    fuzzing::check(correction_name_of(line).size() <= 12, "a correction name past 12 characters");
  return 0;
}

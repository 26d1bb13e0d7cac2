// Number reading and the number rule on any bytes, with the roundings the job applies.
#include <cmath>

#include "fuzz_support.h"
#include "basic/byte_source.h"
#include "basic/field_reading.h"
#include "basic/number_rule.h"

using namespace tarvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes = fuzzing::text_of(data, size);
  ByteSource in = ByteSource::of_text(bytes);
  fuzzing::answered([&] {
    for (size_t numbers = 0; !in.at_end(); ++numbers) {
      fuzzing::check(numbers <= size, "a number read without a byte consumed");
      double value = read_number(in);
      fuzzing::answered([&] { round_to_32(value); });
    }
  });
  fuzzing::answered([&] { round_to_32(number_value(bytes)); });
  return 0;
}

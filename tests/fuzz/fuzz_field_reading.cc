// Quoted-field reading of any bytes: it ends, and no field holds a NUL.
#include "fuzz_support.h"
#include "basic/byte_source.h"
#include "basic/field_reading.h"

using namespace tarvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteSource in = ByteSource::of_text(fuzzing::text_of(data, size));
  fuzzing::answered([&] {
    for (size_t fields = 0; !in.at_end(); ++fields) {
      fuzzing::check(fields <= size, "a field read without a byte consumed");
      std::string field = read_field(in);
      fuzzing::check(field.find('\0') == std::string::npos, "a field holds a NUL");
    }
  });
  return 0;
}

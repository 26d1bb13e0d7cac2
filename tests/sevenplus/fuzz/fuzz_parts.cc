// Arbitrary bytes as a part file.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sevenplus/part_reader.h"

// Parts are asked about before completeness is known, so missing() also runs on half-filled files.
// bytes() runs only when complete() holds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sevenplus::LineReader in(reinterpret_cast<const char*>(data), size);
  std::optional<sevenplus::Assembly> file;
  sevenplus::read_parts(in, file);
  if (file) {
    for (int p = 1; p <= file->id().parts; ++p) file->missing(p);
    if (file->complete()) file->bytes();
  }
  return 0;
}

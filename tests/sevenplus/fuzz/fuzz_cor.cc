// Arbitrary bytes as a correction file, and its lines as code lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sevenplus/cor_reader.h"
#include "sevenplus/format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto blocks = sevenplus::parse_corrections(std::string_view(reinterpret_cast<const char*>(data), size), 1000);
  for (const auto& b : blocks)
    for (const auto& l : b.lines) sevenplus::decode_code_line(l.code_line);
  return 0;
}

// Arbitrary bytes as an ERR file; a report that reads back is written out again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sevenplus/reports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto r = sevenplus::parse_error_report(std::string_view(reinterpret_cast<const char*>(data), size));
  if (r.ok()) sevenplus::format_error_report(r.report);
  return 0;
}

// Reading correction files: every correction block in a file, in order.
//
// A correction may come as NAME.COR, NAME.C01 ... or, as a BBS job stores the messages
// that carry them, as several blocks appended into one file, with mail headers and
// signatures between them. Each block stands on its own: both header lines, its part and
// line entries, ` P00:`, its CRC.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sevenplus/line_reader.h"
#include "sevenplus/reports.h"

namespace sevenplus {

struct CorrectionBlock {
  std::string name;           // 8.3 name of the encoded file
  long size = 0;
  int lines_per_part = 0;
  std::uint32_t stamp = 0;
  std::vector<CorrectedLine> lines;
  bool ok = false;            // every line had its shape and the CRC fits
};

// Calls `use` for every block of `in`, sound or not, as soon as it has ended. A block
// holding more than `max_lines` entries is not kept beyond them and is not sound.
void read_corrections(LineReader& in, std::size_t max_lines,
                      const std::function<void(const CorrectionBlock&)>& use);

// The same for text in memory.
std::vector<CorrectionBlock> parse_corrections(std::string_view text, std::size_t max_lines);

}  // namespace sevenplus

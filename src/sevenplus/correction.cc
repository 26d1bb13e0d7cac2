// Correction files from an error report and the original.
#include "sevenplus/correction.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <span>
#include <utility>

#include "sevenplus/failure.h"
#include "sevenplus/format.h"
#include "sevenplus/names.h"

namespace sevenplus {

// Each requested line is encoded afresh from the original's bytes. The lines are gathered in the
// report's order into one Correction, which format_correction_files then turns into one or more
// texts.
std::vector<CorrectionFile> make_correction(const ErrorReport& report, std::string_view original,
                                            std::uint32_t stamp, std::string_view stem) {
  if (static_cast<long>(original.size()) != report.size)
    throw Failure(kExitNotFound, "The original has " + std::to_string(original.size()) +
                                     " bytes, the error report speaks of " + std::to_string(report.size) +
                                     ": not the file the report is about.");
  // Rounded up, so a partly filled last line counts. An empty original has no lines, and any part
  // asked for is then refused.
  const long total_lines = static_cast<long>((original.size() + kLineBytes - 1) / kLineBytes);
  const auto* bytes = reinterpret_cast<const unsigned char*>(original.data());
  std::string lower;
  for (char ch : stem) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));

  Correction c;
  c.cor_name = upper_name(stem, "cor");
  c.name = report.name;
  c.size = report.size;
  c.lines_per_part = report.lines_per_part;
  c.stamp = stamp;
  // Rounded up as well: 323 lines at 138 a part make 3 parts. The report's lines_per_part must not
  // be 0 here.
  const long parts = (total_lines + report.lines_per_part - 1) / report.lines_per_part;
  // Keyed by part and line together, since the same line number in two parts means two different
  // lines.
  std::set<std::pair<int, int>> served;
  for (const auto& p : report.parts) {
    if (p.part < 1 || p.part > parts)
      throw Failure(kExitCorrupted, "The error report asks for part " + std::to_string(p.part) + " of " +
                                        report.name + ", which has " + std::to_string(parts) + " parts.");
    const long first = static_cast<long>(p.part - 1) * report.lines_per_part;
    const long in_part = std::min<long>(report.lines_per_part, total_lines - first);
    for (int line : p.lines) {
      if (line >= in_part)
        throw Failure(kExitCorrupted, "The error report asks for line " + std::to_string(line) + " of part " +
                                          std::to_string(p.part) + " of " + report.name + ", which has lines 0 to " +
                                          std::to_string(in_part - 1) + ".");
      // A line listed twice is sent once.
      if (!served.insert({p.part, line}).second) continue;
      // Line numbers start at 0 within a part, so the part's first line is added to reach the
      // place in the file.
      std::size_t off = static_cast<std::size_t>(first + line) * kLineBytes;
      // The file's last line may have fewer bytes left than a full line; without the limit the
      // span would run past the original's end.
      std::size_t n = std::min(kLineBytes, original.size() - off);
      c.lines.push_back({p.part, line, encode_code_line(std::span<const unsigned char>(bytes + off, n), line)});
    }
  }
  std::vector<CorrectionFile> out;
  auto texts = format_correction_files(c);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    char ext[8];
    // The first file gets ".cor", the next ".c01", and the eleventh ".c0a", as the number is hex.
    std::snprintf(ext, sizeof ext, i == 0 ? ".cor" : ".c%02x", static_cast<unsigned>(i));
    out.push_back({lower + ext, std::move(texts[i])});
  }
  return out;
}

}  // namespace sevenplus

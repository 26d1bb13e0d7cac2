// Encoding a file into 7PLUS parts.
#include "sevenplus/encoder.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "sevenplus/failure.h"
#include "sevenplus/format.h"
#include "sevenplus/names.h"

namespace sevenplus {
namespace {

// Every line the encoder writes is 69 characters and a line end.
constexpr long kLineOnDisk = static_cast<long>(kLineChars) + 1;

int choose_lines_per_part(long total_lines, const EncodeOptions& o) {
  long per = kDefaultLinesPerPart;
  if (o.lines_per_part != 0) {
    if (o.lines_per_part < 1 || o.lines_per_part > kMaxLinesPerPart)
      throw Failure(kExitUsage, "-s takes 1 to 512 lines a part.");
    per = o.lines_per_part;
  } else if (o.parts != 0) {
    if (o.parts < 1 || o.parts > kMaxParts) throw Failure(kExitUsage, "-sp takes 1 to 255 parts.");
    per = (total_lines + o.parts - 1) / o.parts;
    if (per > kMaxLinesPerPart) throw Failure(kExitTooManyParts, "Too few parts for this file: a part holds at most 512 lines.");
  } else if (o.part_bytes != 0) {
    // A part of L code lines with its header and stop line fills (L + 2) lines.
    per = o.part_bytes / kLineOnDisk - 2;
    if (per < 1) throw Failure(kExitUsage, "-sb: parts that small cannot hold a code line.");
    per = std::min<long>(per, kMaxLinesPerPart);
  }
  return static_cast<int>(std::min(per, total_lines));
}

}  // namespace

Encoding encode(std::string_view data, std::string_view file_name, std::uint32_t stamp,
                const EncodeOptions& o) {
  if (data.empty()) throw Failure(kExitEmptyFile, "The file is empty; there is nothing to encode.");
  const long total_lines = static_cast<long>((data.size() + kLineBytes - 1) / kLineBytes);
  Encoding e;
  e.dos_name = dos_name(file_name);
  e.lines_per_part = choose_lines_per_part(total_lines, o);
  long parts = (total_lines + e.lines_per_part - 1) / e.lines_per_part;
  if (parts > kMaxParts || static_cast<long>(data.size()) > 9999999)
    throw Failure(kExitTooManyParts, "This would take more than 255 parts; choose larger parts.");
  e.parts = static_cast<int>(parts);

  const std::string eol = o.cr_line_ends ? "\r" : "\n";
  const std::string stem(name_stem(e.dos_name));
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  long line = 0;
  for (int part = 1; part <= e.parts; ++part) {
    const int lines = static_cast<int>(std::min<long>(e.lines_per_part, total_lines - line));
    std::string t;
    t.reserve(static_cast<std::size_t>(lines + 4) * kLineOnDisk);
    if (!o.send_to.empty()) {
      char count[16];
      std::snprintf(count, sizeof count, " %02X/%02X", part, e.parts);
      t += o.send_to + " " + e.dos_name + count + eol;
    }
    t += format_header({part, e.parts, e.dos_name, static_cast<long>(data.size()), lines, e.lines_per_part}) + eol;
    if (part == 1) t += format_long_name_line(file_name) + eol;
    for (int i = 0; i < lines; ++i, ++line) {
      std::size_t off = static_cast<std::size_t>(line) * kLineBytes;
      std::size_t n = std::min(kLineBytes, data.size() - off);
      t += encode_code_line(std::span<const unsigned char>(bytes + off, n), i) + eol;
    }
    t += format_stop_line(stem, part, e.parts, stamp) + eol;
    if (!o.trailer.empty()) t += o.trailer + eol;
    e.parts_files.push_back({part_file_name(stem, part, e.parts), std::move(t)});
  }
  if (o.join) {
    OutputFile joined{part_file_name(stem, 1, 1), {}};
    joined.name.replace(joined.name.size() - 3, 3, "upl");
    for (const auto& p : e.parts_files) joined.text += p.text + eol + eol;
    e.files.push_back(std::move(joined));
  } else {
    e.files = e.parts_files;
  }
  return e;
}

}  // namespace sevenplus

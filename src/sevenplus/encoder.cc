// Encoding a file into 7PLUS parts.
#include "sevenplus/encoder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

#include "sevenplus/failure.h"
#include "sevenplus/format.h"
#include "sevenplus/names.h"

namespace sevenplus {
namespace {

// -sb counts a line as 71 bytes, as a line of 69 characters and CR LF on the disks of
// the stations that made the option, and a part's header and stop line on top of its
// code lines.
constexpr long kSbLineBytes = 71;
constexpr long kSbFrameLines = 2;

constexpr long kMaxSize = 9999999;  // the header's 7 decimal digits

}  // namespace

// The total is rounded up, so a partial last line counts. With 300 lines at 138 a part, the parts
// get 138, 138 and 24, and a part 4 would get 0.
long Layout::lines_in(int part) const {
  long total = (size + static_cast<long>(kLineBytes) - 1) / static_cast<long>(kLineBytes);
  return std::clamp<long>(total - static_cast<long>(part - 1) * lines_per_part, 0, lines_per_part);
}

// Parts count from 1. All parts before the last are full, so a plain multiple is enough.
long Layout::first_byte(int part) const {
  return static_cast<long>(part - 1) * lines_per_part * static_cast<long>(kLineBytes);
}

// The last part gets what remains, which need not be a whole number of lines.
long Layout::bytes_in(int part) const {
  return std::clamp<long>(size - first_byte(part), 0, static_cast<long>(lines_per_part) * static_cast<long>(kLineBytes));
}

// A zero option means not given; the first one set wins, in the order lines, parts, bytes. The
// size must be above zero, which keeps `total` and `per` at 1 or more and the divisions valid.
Layout layout(long size, const EncodeOptions& o) {
  if (size <= 0) throw Failure(kExitEmptyFile, "The file is empty; there is nothing to encode.");
  const long total = (size + static_cast<long>(kLineBytes) - 1) / static_cast<long>(kLineBytes);
  long per = kDefaultLinesPerPart;
  if (o.lines_per_part != 0) {
    if (o.lines_per_part < 1) throw Failure(kExitUsage, "-s takes 1 to 512 lines a part.");
    per = o.lines_per_part;
  } else if (o.parts != 0) {
    if (o.parts < 1 || o.parts > kMaxParts) throw Failure(kExitUsage, "-sp takes 1 to 255 parts.");
    // Rounding up means fewer parts may result than asked for: 10 lines in 6 parts give 2 lines
    // each and so 5 parts.
    per = (total + o.parts - 1) / o.parts;
  } else if (o.part_bytes != 0) {
    // 7100 bytes make 100 lines, less 2 for the frame, so 98 code lines.
    per = o.part_bytes / kSbLineBytes - kSbFrameLines;
    if (per < 1) throw Failure(kExitUsage, "-sb: parts that small cannot hold a code line.");
  }
  // Capping at `total` makes a file of 10 lines state 10 lines a part, not the default.
  per = std::min<long>({per, kMaxLinesPerPart, total});
  const long parts = (total + per - 1) / per;
  if (parts > kMaxParts || size > kMaxSize)
    throw Failure(kExitTooManyParts, "This would take more than 255 parts; choose larger parts.");
  return {size, static_cast<int>(per), static_cast<int>(parts)};
}

// `stem_` is cut from the member `dos_name`, which must therefore be declared before it. The
// function needs its namespace written out because the member hides it.
PartMaker::PartMaker(const Layout& l, std::string_view file_name, std::uint32_t stamp, const EncodeOptions& o)
    : dos_name(sevenplus::dos_name(file_name)),
      layout_(l),
      long_name_(file_name),
      stem_(name_stem(dos_name)),
      eol_(o.cr_line_ends ? "\r" : "\n"),
      stamp_(stamp),
      options_(o) {}

std::string PartMaker::part_file(int part) const { return part_file_name(stem_, part, layout_.parts); }

// Swaps the three letters of the extension that a single part would have.
std::string PartMaker::joined_file() const {
  std::string n = part_file_name(stem_, 1, 1);
  return n.replace(n.size() - 3, 3, "upl");
}

std::string PartMaker::join_gap() const { return eol_ + eol_; }

// `bytes` must hold exactly bytes_in(part) bytes, since the line count comes from the layout and
// not from the span.
std::string PartMaker::part_text(int part, std::span<const unsigned char> bytes) const {
  const int lines = static_cast<int>(layout_.lines_in(part));
  std::string t;
  t.reserve(static_cast<std::size_t>(lines + 4) * (kLineChars + 1));
  if (!options_.send_to.empty()) {
    char count[16];
    // Part 10 of 12 reads " 0A/0C".
    std::snprintf(count, sizeof count, " %02X/%02X", part, layout_.parts);
    t += options_.send_to + " " + dos_name + count + eol_;
  }
  t += format_header({part, layout_.parts, dos_name, layout_.size, lines, layout_.lines_per_part}) + eol_;
  // Only part 1 carries the long name, which is why find_start looks for that part first.
  if (part == 1) t += format_long_name_line(long_name_) + eol_;
  for (int i = 0; i < lines; ++i) {
    std::size_t off = static_cast<std::size_t>(i) * kLineBytes;
    // Line numbers start at 0 again in each part. The min keeps the final, shorter line inside the
    // span.
    t += encode_code_line(bytes.subspan(off, std::min(kLineBytes, bytes.size() - off)), i) + eol_;
  }
  t += format_stop_line(stem_, part, layout_.parts, stamp_) + eol_;
  if (!options_.trailer.empty()) t += options_.trailer + eol_;
  return t;
}

// The set sorts the numbers and drops repeats, so "5,2-3,3" gives 2, 3, 5.
std::vector<int> part_list(std::string_view list, int parts) {
  std::set<int> chosen;
  auto bad = [&](const std::string& why) { return Failure(kExitUsage, "-r " + std::string(list) + ": " + why); };
  auto number = [&](std::string_view s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Every character must be used up, so "3x" is refused, as are an empty item and a number too
    // large for int.
    if (s.empty() || ec != std::errc() || p != s.data() + s.size()) throw bad("'" + std::string(s) + "' is no part number.");
    if (v < 1 || v > parts)
      throw bad("there is no part " + std::to_string(v) + "; the file has " + std::to_string(parts) + ".");
    return v;
  };
  std::size_t at = 0;
  // The `<=` lets an empty item after a final comma through to `number`, which refuses it; so "1,"
  // is an error, and so is an empty list.
  while (at <= list.size()) {
    std::size_t comma = list.find(',', at);
    std::string_view item = list.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
    std::size_t dash = item.find('-');
    // Without a dash this takes the whole item. In "-3" the start is empty and is refused.
    int from = number(item.substr(0, dash));
    int to = dash == std::string_view::npos ? from : number(item.substr(dash + 1));
    if (to < from) throw bad("'" + std::string(item) + "' runs backwards.");
    for (int p = from; p <= to; ++p) chosen.insert(p);
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return {chosen.begin(), chosen.end()};
}

// The in-memory counterpart of encode_command, using the same layout and PartMaker. `parts_files`
// holds the single parts in either case, while `files` is what would be written.
Encoding encode(std::string_view data, std::string_view file_name, std::uint32_t stamp, const EncodeOptions& o) {
  const Layout l = layout(static_cast<long>(data.size()), o);
  const PartMaker maker(l, file_name, stamp, o);
  Encoding e;
  e.dos_name = maker.dos_name;
  e.parts = l.parts;
  e.lines_per_part = l.lines_per_part;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  for (int part = 1; part <= l.parts; ++part) {
    std::span<const unsigned char> b(bytes + l.first_byte(part), static_cast<std::size_t>(l.bytes_in(part)));
    e.parts_files.push_back({maker.part_file(part), maker.part_text(part, b)});
  }
  if (o.join) {
    OutputFile joined{maker.joined_file(), {}};
    // The gap follows the last part too, just as encode_command writes it.
    for (const auto& p : e.parts_files) joined.text += p.text + maker.join_gap();
    e.files.push_back(std::move(joined));
  } else {
    e.files = e.parts_files;
  }
  return e;
}

}  // namespace sevenplus

// ERR and COR files.
#include "sevenplus/reports.h"

#include <charconv>
#include <cstdio>

#include "sevenplus/format.h"
#include "sevenplus/names.h"

namespace sevenplus {
namespace {

// Turns an error report into ERR text and back, and corrected code lines into the text of one or
// more COR files. The ERR writer collects its lines first and runs the CRC over them. The reader
// splits the text into views, walks the part blocks with a little state, and keeps the raw lines
// on the way, so that field faults and a wrong CRC are told apart. The COR writer has no reader
// here; it fills a body until the size limit is near, then closes that file and starts another
// under the same head.
std::string hex(unsigned v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", width, v);
  return buf;
}

// Covers lines `from` up to but not including `to`. Each line end counts as one LF whatever the
// text had, so a report that came with CR LF gives the same CRC.
std::uint16_t crc_lines(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
  std::uint16_t c = 0;
  for (std::size_t i = from; i < to; ++i) c = crc_step(crc16(lines[i], c), '\n');
  return c;
}

// The views point into `text`, which must outlive them. CR LF counts as one line end, a last line
// without an end is kept, and a final line end adds no empty line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      out.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// The number must fill the whole of `s`: empty input, trailing characters, overflow and negative
// values all give nullopt.
std::optional<long> whole_number(std::string_view s, int base) {
  long v = 0;
  if (s.empty()) return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || p != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "TEST.BIN 08A /long name/ 20000" after the "7PLUS error report: " prefix.
bool parse_report_line(std::string_view s, ErrorReport& r) {
  auto blank = s.find(' ');
  if (blank == std::string_view::npos || blank == 0) return false;
  r.name = std::string(s.substr(0, blank));
  s.remove_prefix(blank + 1);
  blank = s.find(' ');
  if (blank == std::string_view::npos) return false;
  auto per = whole_number(s.substr(0, blank), 16);
  if (!per || *per < 1 || *per > kMaxLinesPerPart) return false;
  r.lines_per_part = static_cast<int>(*per);
  s.remove_prefix(blank + 1);
  if (!s.empty() && s.front() == '/') {
    // The last slash closes the long name, so the name may hold slashes itself. When that is also
    // the first one, the name was never closed.
    auto end = s.rfind('/');
    if (end == 0) return false;
    r.long_name = std::string(s.substr(1, end - 1));
    s.remove_prefix(end + 1);
    if (s.empty() || s.front() != ' ') return false;
    s.remove_prefix(1);
  }
  auto size = whole_number(trim_right(s), 10);
  if (!size || *size < 1) return false;
  r.size = *size;
  return true;
}

}  // namespace

std::string format_error_report(const ErrorReport& r) {
  std::vector<std::string> lines;
  lines.push_back(" go_text. " + r.report_name);
  std::string head = "7PLUS error report: " + r.name + " " + hex(static_cast<unsigned>(r.lines_per_part), 3);
  if (!r.long_name.empty()) head += " /" + r.long_name + "/";
  lines.push_back(head + " " + std::to_string(r.size));
  for (const auto& p : r.parts) {
    lines.push_back(hex(static_cast<unsigned>(p.part), 2));
    std::vector<unsigned> items(p.lines.begin(), p.lines.end());
    // FFF ends the list and takes a place in the row: 17 line numbers and FFF fill one row of 18,
    // while 18 numbers push FFF onto a row of its own.
    items.push_back(0xFFF);
    std::string row;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!row.empty()) row += ' ';
      row += hex(items[i], 3);
      if ((i + 1) % 18 == 0 || i + 1 == items.size()) {
        lines.push_back(row);
        row.clear();
      }
    }
  }
  lines.push_back(stamp_text(r.stamp));
  lines.push_back("00");
  // Starts at 1 to leave out the go_text. line; the CRC and stop lines are not yet in the list.
  std::uint16_t crc = crc_lines(lines, 1, lines.size());
  lines.push_back("CRC " + hex(crc, 4));
  lines.push_back(" stop_text.");
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

ErrorReportParse parse_error_report(std::string_view text) {
  ErrorReportParse r;
  auto all = split_lines(text);
  std::size_t i = 0;
  while (i < all.size() && all[i].substr(0, 10) != " go_text. ") ++i;
  if (i + 1 >= all.size()) return r;
  static constexpr std::string_view prefix = "7PLUS error report: ";
  if (all[i + 1].substr(0, prefix.size()) != prefix) return r;
  r.found = true;
  r.report.report_name = std::string(trim_right(all[i].substr(10)));
  std::vector<std::string> body;  // from the report line through "00"
  bool fields = parse_report_line(all[i + 1].substr(prefix.size()), r.report);
  body.emplace_back(all[i + 1]);
  std::size_t j = i + 2;
  bool stamped = false, ended = false;
  DamagedPart* current = nullptr;
  bool in_list = false;
  // A bad field only clears `fields` and reading goes on, so the CRC can still be checked. After
  // the `00` line, j has already moved on to the line where the CRC must stand.
  for (; j < all.size() && !ended; ++j) {
    std::string_view l = trim_right(all[j]);
    // The untrimmed line goes into the CRC, since blanks at its end count there; only the field
    // tests use the trimmed one.
    body.emplace_back(all[j]);
    if (l == "00" && !in_list) {
      ended = true;
    } else if (l.size() == 10 && l.front() == '[' && l.back() == ']') {
      auto s = whole_number(l.substr(1, 8), 16);
      if (!s || in_list) {
        fields = false;
      } else {
        r.report.stamp = static_cast<std::uint32_t>(*s);
        stamped = true;
      }
    } else if (!in_list && l.size() == 2) {
      auto p = whole_number(l, 16);
      if (!p || *p < 1 || *p > kMaxParts) fields = false;
      // A bad part number still gets an entry, so that the list after it has somewhere to go.
      // `current` is set anew after each push_back, which may move the elements.
      r.report.parts.push_back({static_cast<int>(p.value_or(0)), {}});
      current = &r.report.parts.back();
      in_list = true;
    } else if (in_list && current) {
      std::size_t k = 0;
      while (k < l.size()) {
        auto e = l.find(' ', k);
        if (e == std::string_view::npos) e = l.size();
        auto n = whole_number(l.substr(k, e - k), 16);
        if (!n || e - k != 3) {
          fields = false;
        } else if (*n == 0xFFF) {
          // Tested before the range, because FFF (4095) is itself beyond the highest line number.
          in_list = false;
        } else if (*n >= kMaxLinesPerPart) {
          fields = false;
        } else {
          current->lines.push_back(static_cast<int>(*n));
        }
        k = e + 1;
        while (k < l.size() && l[k] == ' ') ++k;
      }
    } else {
      fields = false;
    }
  }
  r.fields_ok = fields && ended && stamped;
  if (ended && j < all.size() && trim_right(all[j]).substr(0, 4) == "CRC ") {
    auto c = whole_number(trim_right(all[j]).substr(4), 16);
    // The cast drops high bits, so 13DE1 would pass for 3DE1 without the test against FFFF.
    r.crc_ok = c && static_cast<std::uint16_t>(*c) == crc_lines(body, 0, body.size()) && *c <= 0xFFFF;
  }
  return r;
}

std::vector<std::string> format_correction_files(const Correction& c) {
  const std::string head = " go_text. " + c.cor_name + "\n7PLUS correction: " + c.name + " " +
                           std::to_string(c.size) + " " + hex(static_cast<unsigned>(c.lines_per_part), 3) +
                           " " + stamp_text(c.stamp) + "\n";
  std::vector<std::string> files;
  std::string body;  // the CRC'd lines after the correction line, without " P00:"
  int part = -1;
  // Ends the current file. The CRC text skips the first line of `head`, and resetting `part` makes
  // the next file repeat its part line, even in the middle of a part.
  auto close = [&] {
    std::string crc_text = head.substr(head.find('\n') + 1) + body + " P00:\n";
    files.push_back(head + body + " P00:\nCRC " + hex(crc16(crc_text), 4) + "\n stop_text.\n");
    body.clear();
    part = -1;
  };
  static constexpr std::size_t kClosing = sizeof(" P00:\nCRC XXXX\n stop_text.\n") - 1;
  for (const auto& l : c.lines) {
    std::string entry = " L" + hex(static_cast<unsigned>(l.line), 3) + ":\n" + l.code_line + "\n";
    std::string part_line = " P" + hex(static_cast<unsigned>(l.part), 2) + ":\n";
    std::size_t need = entry.size() + (l.part != part ? part_line.size() : 0);
    // With a 67-byte head, one part line (6) and 27 closing bytes, 128 entries of 77 bytes make
    // 9956; one more would make 10033, so a new file starts. An empty body is never closed here,
    // so each file takes at least one entry.
    if (!body.empty() && head.size() + body.size() + need + kClosing > kCorrectionFileLimit) close();
    if (l.part != part) {
      body += part_line;
      part = l.part;
    }
    body += entry;
  }
  // A correction without lines still gives one complete file.
  if (!body.empty() || files.empty()) close();
  return files;
}

}  // namespace sevenplus

// Parts into the assembly.
#include "sevenplus/part_reader.h"

#include <algorithm>

#include "sevenplus/repair.h"

namespace sevenplus {
namespace {

bool has_eighth_bit(const std::string& line) {
  for (char c : line)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace

std::vector<FileIdentity> files_in(LineReader& in) {
  std::vector<FileIdentity> out;
  std::string line;
  bool cut = false;
  while (in.next(line, cut)) {
    if (cut || line.compare(0, 7, " go_7+.") != 0) continue;
    HeaderParse h = parse_header(line);
    if (!h.ok() || !header_fault(h.h).empty()) continue;
    FileIdentity id{h.h.name, h.h.size, h.h.parts, h.h.lines_per_part};
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  }
  return out;
}

PartScan read_parts(LineReader& in, std::optional<Assembly>& file, const FileIdentity* want) {
  PartScan scan;
  enum class Where { Outside, AfterHeader, InPart };
  Where where = Where::Outside;
  bool any_header = false;
  int part = 0;
  std::string line;
  bool cut = false;
  while (in.next(line, cut)) {
    if (line.compare(0, 7, " go_7+.") == 0) {
      any_header = true;
      where = Where::Outside;
      // Every header carries bytes above 0x7F (cols 63-65); without any, a link or a
      // program on the way has cut them to seven bits, and so every code line.
      if (!has_eighth_bit(line)) {
        scan.fault = PartFault::EighthBitStripped;
        return scan;
      }
      HeaderParse h = parse_header(line);
      std::string fault = h.ok() ? header_fault(h.h) : "its check characters";
      if (!h.ok() || cut || !fault.empty()) {
        scan.fault = PartFault::HeaderCorrupt;
        scan.detail = fault.empty() ? "its fields" : fault;
        return scan;
      }
      FileIdentity id{h.h.name, h.h.size, h.h.parts, h.h.lines_per_part};
      if (!file && want && !(*want == id)) continue;
      if (!file) file.emplace(id);
      // Headers of some other file are skipped with their lines.
      if (!(file->id() == id)) continue;
      part = h.h.part;
      file->mark_seen(part);
      scan.parts.push_back(part);
      where = Where::AfterHeader;
      continue;
    }
    if (where == Where::Outside) continue;
    if (line.compare(0, 9, " stop_7+.") == 0) {
      auto stop = parse_stop_line(line);
      if (stop && stop->checks_ok && stop->has_stamp && !file->has_stamp) {
        file->stamp = stop->stamp;
        file->has_stamp = true;
      }
      where = Where::Outside;
      continue;
    }
    if (where == Where::AfterHeader) {
      where = Where::InPart;
      if (part == 1 && !line.empty() && line[0] == '/') {
        if (auto n = parse_long_name_line(line)) {
          file->long_name = *n;
          continue;
        }
      }
    }
    if (cut) continue;
    CodeLine d = decode_code_line(line);
    if (d.ok()) {
      file->put(part, d);
      continue;
    }
    if (line.size() + 1 < kLineChars || line.size() > kLineChars + 1) continue;
    // Only a line the part still lacks is worth the search (and may take its result).
    if (auto mended = repair_code_line(line)) {
      if (file->put(part, *mended)) ++file->mended;
    }
  }
  if (!any_header) scan.fault = PartFault::NoStartLine;
  return scan;
}

}  // namespace sevenplus

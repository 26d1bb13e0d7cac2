// Putting a decoded file together line by line.
#include "sevenplus/assembly.h"

#include <algorithm>

namespace sevenplus {

namespace {
// header_fault() refuses a larger size before total_lines() narrows the count to int.
constexpr long kMaxSize = static_cast<long>(kMaxParts) * kMaxLinesPerPart * kLineBytes;
}

// Rounds up: one byte past a full line takes a line of its own.
int total_lines(long size) { return static_cast<int>((size + kLineBytes - 1) / kLineBytes); }

// Every part is full until the lines run out: 250 lines at 100 a part give 100, 100 and 50. A part
// number out of range has 0 lines, so put() refuses it and missing() lists nothing.
int lines_in_part(const FileIdentity& id, int part) {
  if (part < 1 || part > id.parts) return 0;
  int before = (part - 1) * id.lines_per_part;
  return std::clamp(total_lines(id.size) - before, 0, id.lines_per_part);
}

// Empty when the header agrees with itself. The ranges come first, as the divisions below need a
// line count above zero.
std::string header_fault(const Header& h) {
  if (h.size < 1 || h.size > kMaxSize) return "a file size of " + std::to_string(h.size) + " bytes";
  if (h.lines_per_part < 1 || h.lines_per_part > kMaxLinesPerPart)
    return std::to_string(h.lines_per_part) + " lines a part";
  if (h.parts < 1 || h.parts > kMaxParts) return std::to_string(h.parts) + " parts";
  if (h.part < 1 || h.part > h.parts)
    return "part " + std::to_string(h.part) + " of " + std::to_string(h.parts);
  FileIdentity id{h.name, h.size, h.parts, h.lines_per_part};
  int total = total_lines(h.size);
  if ((total + h.lines_per_part - 1) / h.lines_per_part != h.parts)
    return std::to_string(h.parts) + " parts for " + std::to_string(total) + " lines";
  if (h.lines_in_part != lines_in_part(id, h.part))
    return std::to_string(h.lines_in_part) + " lines in part " + std::to_string(h.part);
  return {};
}

// Room for whole lines, so that put() can copy the last one in full even where the file ends
// inside it.
Assembly::Assembly(const FileIdentity& id)
    : id_(id),
      data_(static_cast<std::size_t>(total_lines(id.size)) * kLineBytes),
      have_(static_cast<std::size_t>(total_lines(id.size))),
      seen_(static_cast<std::size_t>(id.parts) + 1),
      missing_(total_lines(id.size)) {}

std::size_t Assembly::index(int part, int line) const {
  return static_cast<std::size_t>(part - 1) * static_cast<std::size_t>(id_.lines_per_part) +
         static_cast<std::size_t>(line);
}

bool Assembly::put(int part, const CodeLine& line) {
  if (!line.ok() || line.line_in_part < 0 || line.line_in_part >= lines_in_part(part)) return false;
  std::size_t i = index(part, line.line_in_part);
  // The first good copy stays, and missing_ falls once a line.
  if (have_[i]) return false;
  std::copy(line.data.begin(), line.data.end(), data_.begin() + static_cast<std::ptrdiff_t>(i * kLineBytes));
  have_[i] = true;
  --missing_;
  return true;
}

std::vector<int> Assembly::missing(int part) const {
  std::vector<int> out;
  for (int l = 0; l < lines_in_part(part); ++l)
    if (!have_[index(part, l)]) out.push_back(l);
  return out;
}

// Cut to the file's size, without the last line's filling; the view lasts no longer than data_.
std::string_view Assembly::bytes() const {
  return std::string_view(reinterpret_cast<const char*>(data_.data()), static_cast<std::size_t>(id_.size));
}

}  // namespace sevenplus

// The decoded file as it is put together from its parts and correction files.
//
// Code lines are placed by the number each carries, not by where they stand, so lines
// may come in any order, twice, or from a correction file; a line that fails its checks
// (and cannot be mended) simply stays missing. Memory: the decoded file's bytes and one
// flag a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sevenplus/format.h"

namespace sevenplus {

// What every header of one encoded file agrees on.
struct FileIdentity {
  std::string name;        // 8.3 name
  long size = 0;
  int parts = 0;
  int lines_per_part = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file's total code lines, and the lines of one part, as the encoder lays them out.
int total_lines(long size);
int lines_in_part(const FileIdentity& id, int part);

// Why a header cannot start or continue a file, or "" when it can.
std::string header_fault(const Header& h);

class Assembly {
 public:
  explicit Assembly(const FileIdentity& id);

  const FileIdentity& id() const { return id_; }
  int lines_in_part(int part) const { return sevenplus::lines_in_part(id_, part); }

  // Puts a sound code line in place; false when the part has no such line or it is
  // there already.
  bool put(int part, const CodeLine& line);
  // The missing lines of a part, in order.
  std::vector<int> missing(int part) const;
  int missing_count() const { return missing_; }
  bool complete() const { return missing_ == 0; }

  // The decoded bytes (meaningful once complete).
  std::string_view bytes() const;

  bool part_seen(int part) const { return seen_.at(static_cast<std::size_t>(part)); }
  void mark_seen(int part) { seen_.at(static_cast<std::size_t>(part)) = true; }

  std::string long_name;   // from part 1, empty when it carries none
  std::uint32_t stamp = 0; // from the stop lines
  bool has_stamp = false;
  int mended = 0;          // lines mended by repair_code_line

 private:
  std::size_t index(int part, int line) const;
  FileIdentity id_;
  std::vector<unsigned char> data_;
  std::vector<bool> have_;
  std::vector<bool> seen_;
  int missing_ = 0;
};

}  // namespace sevenplus

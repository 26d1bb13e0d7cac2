// A directory's names found by their letters in any case: one compact table per directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// The names live in one character block; a small open-addressing table of offsets
// finds them by the hash of their upper-case form. About 20 bytes a name.
class NameIndex {
 public:
  void add(std::string_view name);  // a name already there is not added twice
  void remove(std::string_view name);
  // The entry of that name in any letter case: the exact spelling when it is there, else
  // the first in byte order of the names that differ only in case.
  std::optional<std::string> find(std::string_view exact) const;
  // Every entry of that name in any letter case, in byte order.
  std::vector<std::string> all(std::string_view any_case) const;
  size_t size() const { return used_; }

 private:
  static constexpr uint32_t kEmpty = 0, kGone = 1;  // other slots hold offset + 2
  std::string_view at(uint32_t slot) const;
  size_t home(std::string_view name, bool upper = false) const;
  void grow();
  std::string names_;  // each name ended by a NUL byte
  std::vector<uint32_t> slots_;
  size_t used_ = 0, gone_ = 0;
};

// What a directory looked like: its identity and its change and modification times.
struct DirStamp {
  uint64_t device = 0, inode = 0;
  int64_t changed_ns = 0, modified_ns = 0;
  bool operator==(const DirStamp&) const = default;
};
// Whether names read from a directory in read_second (on the clock the host stamps files
// with) still stand for it now. Timestamps may be as coarse as a second: a directory
// changed in the second it was read in may have changed again after the reading without
// its times showing it, so it is read again.
bool still_current(const DirStamp& then, const DirStamp& now, int64_t read_second);

}  // namespace tarvo

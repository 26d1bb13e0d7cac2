// A directory's names found by their letters in any case: one compact table per directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// A directory of the BBS holds thousands of lower-case 8.3 names (its messages, the
// parts): each of those is kept as one number that spells it, eight bytes in a sorted
// array. Any other name (a capital letter in it, a long name, a character past the common
// ones) is kept as spelled, in a small open-addressing table of offsets into one character
// block, found by the hash of its upper-case form. Both answer exactly.
class NameIndex {
 public:
  void add(std::string_view name);  // a name already there is not added twice
  void remove(std::string_view name);
  // The entry of that name in any letter case: the exact spelling when it is there, else
  // the first in byte order of the names that differ only in case.
  std::optional<std::string> find(std::string_view exact) const;
  // Every entry of that name in any letter case, in byte order.
  std::vector<std::string> all(std::string_view any_case) const;
  size_t size() const;

 private:
  class Spellings {
   public:
    void add(std::string_view name);
    void remove(std::string_view name);
    // The entries equal to key but for letter case; key in upper case.
    template <class Each>
    void each_folded(std::string_view key, Each&& each) const;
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
  // Whether the lower-case name of that number is there; the position of a mark of it
  // (removed or not) in the sorted run, else in the newer ones after it.
  std::optional<size_t> where(uint64_t code) const;
  // In the sorted run: the first place whose number (its mark apart) is not below code.
  std::vector<uint64_t>::iterator in_run(uint64_t code) const;
  bool has(uint64_t code) const;
  void settle() const;  // the newer numbers sorted into the run, the removed ones dropped

  Spellings spelled_;
  // [0, sorted_) in order of their number (the top bit apart: it marks a removed name),
  // the newer ones after it as added, sorted in by the look that finds too many of them.
  mutable std::vector<uint64_t> codes_;
  mutable size_t sorted_ = 0, gone_ = 0;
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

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
  // The entry whose upper-case form is key: the exact spelling when it is there, else the
  // first in byte order of the names that differ only in case.
  std::optional<std::string> find(std::string_view key, std::string_view exact) const;
  // Every entry whose upper-case form is key, in byte order.
  std::vector<std::string> all(std::string_view key) const;
  size_t size() const { return used_; }

 private:
  static constexpr uint32_t kEmpty = 0, kGone = 1;  // other slots hold offset + 2
  std::string_view at(uint32_t slot) const;
  size_t home(std::string_view key) const;
  void grow();
  std::string names_;  // each name ended by a NUL byte
  std::vector<uint32_t> slots_;
  size_t used_ = 0, gone_ = 0;
};

}  // namespace tarvo

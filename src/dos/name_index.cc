// Name lookup ignoring letter case: linear probing over the hash of the upper-case name.
#include "dos/name_index.h"

#include <algorithm>
#include <cstring>

namespace tarvo {

namespace {

char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (folded(a[i]) != folded(b[i])) return false;
  return true;
}

}  // namespace

std::string_view NameIndex::at(uint32_t slot) const {
  const char* s = names_.data() + (slot - 2);
  return std::string_view(s, std::strlen(s));
}

namespace {

// Eight letters a-z of a word to A-Z at once, every other byte as it is.
uint64_t folded_word(uint64_t w) {
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL, kHigh = 0x8080808080808080ULL, kEach = 0x0101010101010101ULL;
  uint64_t seven = w & kLow7;
  uint64_t from_a = seven + kEach * (0x80 - 'a');     // high bit: at least 'a'
  uint64_t past_z = seven + kEach * (0x80 - 'z' - 1); // high bit: past 'z'
  uint64_t lower = from_a & ~past_z & ~w & kHigh;
  return w - (lower >> 2);  // 0x80 >> 2 is the distance of a from A
}

}  // namespace

// Eight characters a step: a directory of thousands of names hashes each of them again
// each time its table grows.
size_t NameIndex::home(std::string_view name, bool upper) const {
  uint64_t h = 0x9e3779b97f4a7c15ULL ^ name.size();
  for (size_t at = 0; at < name.size(); at += 8) {
    uint64_t w = 0;
    std::memcpy(&w, name.data() + at, std::min<size_t>(8, name.size() - at));
    if (!upper) w = folded_word(w);  // an upper-case key folds to itself
    h = (h ^ w) * 0xff51afd7ed558ccdULL;
    h ^= h >> 32;
  }
  return static_cast<size_t>(h) & (slots_.size() - 1);
}

void NameIndex::grow() {
  std::vector<uint32_t> old = std::move(slots_);
  size_t size = 16;
  while (size < (used_ + 1) * 2) size *= 2;
  slots_.assign(size, kEmpty);
  gone_ = 0;
  for (uint32_t s : old) {
    if (s < 2) continue;
    size_t i = home(at(s));
    while (slots_[i] != kEmpty) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = s;
  }
}

void NameIndex::add(std::string_view name) {
  if (slots_.empty() || (used_ + gone_ + 1) * 2 > slots_.size()) grow();
  size_t i = home(name);
  for (; slots_[i] != kEmpty; i = (i + 1) & (slots_.size() - 1))
    if (slots_[i] >= 2 && at(slots_[i]) == name) return;
  slots_[i] = static_cast<uint32_t>(names_.size() + 2);
  names_.append(name);
  names_.push_back('\0');
  ++used_;
}

void NameIndex::remove(std::string_view name) {
  if (slots_.empty()) return;
  for (size_t i = home(name); slots_[i] != kEmpty; i = (i + 1) & (slots_.size() - 1)) {
    if (slots_[i] >= 2 && at(slots_[i]) == name) {
      slots_[i] = kGone;
      --used_;
      ++gone_;
      return;
    }
  }
}

std::optional<std::string> NameIndex::find(std::string_view exact) const {
  if (slots_.empty()) return std::nullopt;
  std::optional<std::string_view> best;
  // Folded once here: a DOS name fits the string's own buffer, so this costs no allocation.
  std::string key(exact);
  for (char& ch : key) ch = folded(ch);
  const size_t mask = slots_.size() - 1;
  for (size_t i = home(key, true); slots_[i] != kEmpty; i = (i + 1) & mask) {
    if (slots_[i] < 2) continue;
    // A name of another length ends (its NUL byte) or goes on where the key ends.
    const char* s = names_.data() + (slots_[i] - 2);
    size_t k = 0;
    while (k < key.size() && s[k] != '\0' && folded(s[k]) == key[k]) ++k;
    if (k != key.size() || s[k] != '\0') continue;
    std::string_view name(s, k);
    if (name == exact) return std::string(name);
    if (!best || name < *best) best = name;
  }
  if (!best) return std::nullopt;
  return std::string(*best);
}

std::vector<std::string> NameIndex::all(std::string_view any_case) const {
  std::vector<std::string> found;
  if (slots_.empty()) return found;
  std::string key(any_case);
  for (char& ch : key) ch = folded(ch);
  for (size_t i = home(key, true); slots_[i] != kEmpty; i = (i + 1) & (slots_.size() - 1))
    if (slots_[i] >= 2 && same_folded(at(slots_[i]), key)) found.emplace_back(at(slots_[i]));
  std::sort(found.begin(), found.end());
  return found;
}

bool still_current(const DirStamp& then, const DirStamp& now, int64_t read_second) {
  return then == now && now.changed_ns / 1000000000 < read_second &&
         now.modified_ns / 1000000000 < read_second;
}

}  // namespace tarvo

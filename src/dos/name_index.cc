// Name lookup ignoring letter case: linear probing over the hash of the upper-case name.
#include "dos/name_index.h"

#include <algorithm>
#include <cstring>

namespace tarvo {

namespace {

char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_folded(std::string_view name, std::string_view key) {
  if (name.size() != key.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (folded(name[i]) != key[i]) return false;
  return true;
}

}  // namespace

std::string_view NameIndex::at(uint32_t slot) const {
  const char* s = names_.data() + (slot - 2);
  return std::string_view(s, std::strlen(s));
}

size_t NameIndex::home(std::string_view name, bool upper) const {
  uint64_t h = 1469598103934665603ULL;
  if (upper)  // an upper-case key folds to itself
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  else
    for (char c : name) h = (h ^ static_cast<unsigned char>(folded(c))) * 1099511628211ULL;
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

std::optional<std::string> NameIndex::find(std::string_view key, std::string_view exact) const {
  if (slots_.empty()) return std::nullopt;
  std::optional<std::string_view> best;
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

std::vector<std::string> NameIndex::all(std::string_view key) const {
  std::vector<std::string> found;
  if (slots_.empty()) return found;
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

// Name lookup ignoring letter case: linear probing over the hash of the upper-case name.
#include "dos/name_index.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tarvo {

namespace {

char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }


}  // namespace

std::string_view NameIndex::Spellings::at(uint32_t slot) const {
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
size_t NameIndex::Spellings::home(std::string_view name, bool upper) const {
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

void NameIndex::Spellings::grow() {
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

void NameIndex::Spellings::add(std::string_view name) {
  if (slots_.empty() || (used_ + gone_ + 1) * 2 > slots_.size()) grow();
  size_t i = home(name);
  for (; slots_[i] != kEmpty; i = (i + 1) & (slots_.size() - 1))
    if (slots_[i] >= 2 && at(slots_[i]) == name) return;
  slots_[i] = static_cast<uint32_t>(names_.size() + 2);
  names_.append(name);
  names_.push_back('\0');
  ++used_;
}

void NameIndex::Spellings::remove(std::string_view name) {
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

template <class Each>
void NameIndex::Spellings::each_folded(std::string_view key, Each&& each) const {
  if (slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  for (size_t i = home(key, true); slots_[i] != kEmpty; i = (i + 1) & mask) {
    if (slots_[i] < 2) continue;
    // A name of another length ends (its NUL byte) or goes on where the key ends.
    const char* s = names_.data() + (slots_[i] - 2);
    size_t k = 0;
    while (k < key.size() && s[k] != '\0' && folded(s[k]) == key[k]) ++k;
    if (k != key.size() || s[k] != '\0') continue;
    each(std::string_view(s, k));
  }
}

namespace {

// The characters of a lower-case name kept as a number, each a digit 1..51 of base 52
// (0: no character there); eight of the base name, then three of the extension. 52^11 is
// below 2^63, which leaves the top bit to mark a removed name.
constexpr std::string_view kDigits = "abcdefghijklmnopqrstuvwxyz0123456789_-!#$%&'()@^{}~";
static_assert(kDigits.size() == 51);
constexpr uint64_t kRemoved = uint64_t{1} << 63;
constexpr uint8_t kCapital = 0x80;  // with the digit of its small letter

constexpr std::array<uint8_t, 256> digit_table() {
  std::array<uint8_t, 256> t{};
  for (size_t i = 0; i < kDigits.size(); ++i) {
    auto c = static_cast<unsigned char>(kDigits[i]);
    t[c] = static_cast<uint8_t>(i + 1);
    if (c >= 'a' && c <= 'z') t[c - 'a' + 'A'] = static_cast<uint8_t>((i + 1) | kCapital);
  }
  return t;
}
constexpr std::array<uint8_t, 256> kDigitOf = digit_table();

constexpr std::array<uint64_t, 11> weights() {
  std::array<uint64_t, 11> w{};
  w[0] = 1;
  for (size_t i = 1; i < w.size(); ++i) w[i] = w[i - 1] * 52;
  return w;
}
constexpr std::array<uint64_t, 11> kWeight = weights();
static_assert(kWeight[10] * 52 < kRemoved);

// The number of a name in the lower-case spelling of the one given, when that spelling
// is a name of one to eight characters and an extension of one to three after a point,
// all of them among the digits. A name given in capitals has the number of its lower-case
// spelling: lower says whether it was that spelling already.
std::optional<uint64_t> code_of(std::string_view name, bool* lower = nullptr) {
  const size_t n = name.size();
  if (n == 0 || n > 12) return std::nullopt;
  uint64_t code = 0;
  unsigned seen = 0;
  size_t i = 0;
  for (; i < n && name[i] != '.'; ++i) {
    uint8_t d = kDigitOf[static_cast<unsigned char>(name[i])];
    if (d == 0 || i == 8) return std::nullopt;
    seen |= d;
    code += (d & ~kCapital) * kWeight[i];
  }
  if (i == 0) return std::nullopt;
  if (i < n) {
    if (n - i - 1 == 0 || n - i - 1 > 3) return std::nullopt;
    for (size_t at = 8, j = i + 1; j < n; ++j, ++at) {
      uint8_t d = kDigitOf[static_cast<unsigned char>(name[j])];
      if (d == 0) return std::nullopt;
      seen |= d;
      code += (d & ~kCapital) * kWeight[at];
    }
  }
  if (lower) *lower = (seen & kCapital) == 0;
  return code;
}

// Newer names looked through one by one before they are sorted in: as many as the square
// root of the names there, which balances that look against the sorting.
size_t loose_limit(size_t sorted) {
  size_t limit = 16;
  while (limit * limit < sorted) limit *= 2;
  return limit;
}

}  // namespace

size_t NameIndex::size() const {
  if (codes_.size() > sorted_) settle();  // the newer ones may name one twice
  return spelled_.size() + codes_.size() - gone_;
}

std::vector<uint64_t>::iterator NameIndex::in_run(uint64_t code) const {
  return std::lower_bound(codes_.begin(), codes_.begin() + static_cast<std::ptrdiff_t>(sorted_), code,
                          [](uint64_t c, uint64_t key) { return (c & ~kRemoved) < key; });
}

std::optional<size_t> NameIndex::where(uint64_t code) const {
  if (codes_.size() - sorted_ > loose_limit(sorted_)) settle();
  auto end = codes_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  auto at = in_run(code);
  if (at != end && (*at & ~kRemoved) == code) return static_cast<size_t>(at - codes_.begin());
  for (size_t i = sorted_; i < codes_.size(); ++i)
    if (codes_[i] == code) return i;
  return std::nullopt;
}

void NameIndex::settle() const {
  std::vector<uint64_t> newer(codes_.begin() + static_cast<std::ptrdiff_t>(sorted_), codes_.end());
  codes_.resize(sorted_);
  if (gone_ > 0) {
    std::erase_if(codes_, [](uint64_t c) { return (c & kRemoved) != 0; });
    gone_ = 0;
  }
  std::sort(newer.begin(), newer.end());
  newer.erase(std::unique(newer.begin(), newer.end()), newer.end());
  // merged from the back, in place; none of the newer ones is in the run already
  size_t i = codes_.size(), j = newer.size();
  codes_.resize(i + j);
  for (size_t k = codes_.size(); j > 0;) codes_[--k] = i > 0 && codes_[i - 1] > newer[j - 1] ? codes_[--i] : newer[--j];
  sorted_ = codes_.size();
}

void NameIndex::add(std::string_view name) {
  bool lower = false;
  auto code = code_of(name, &lower);
  if (!code || !lower) return spelled_.add(name);
  auto end = codes_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  auto at = in_run(*code);
  if (at != end && (*at & ~kRemoved) == *code) {
    if (*at & kRemoved) {
      *at = *code;
      --gone_;
    }
    return;
  }
  // A directory read adds thousands at once: a name twice among the newer ones is made
  // one when they are sorted in.
  if (codes_.size() == codes_.capacity()) codes_.reserve(codes_.size() + codes_.size() / 4 + 16);
  codes_.push_back(*code);
  if (codes_.size() - sorted_ >= std::max<size_t>(1024, sorted_)) settle();
}

void NameIndex::remove(std::string_view name) {
  bool lower = false;
  auto code = code_of(name, &lower);
  if (!code || !lower) return spelled_.remove(name);
  auto end = codes_.begin() + static_cast<std::ptrdiff_t>(sorted_);
  auto at = in_run(*code);
  if (at != end && *at == *code) {
    *at |= kRemoved;
    // Marks in place of moving the run up: a purge removes thousands one by one.
    if (++gone_ > sorted_ / 2) settle();
    return;
  }
  for (size_t k = sorted_; k < codes_.size();) {
    if (codes_[k] == *code) {
      codes_[k] = codes_.back();
      codes_.pop_back();
    } else {
      ++k;
    }
  }
}

bool NameIndex::has(uint64_t code) const {
  auto at = where(code);
  return at && (codes_[*at] & kRemoved) == 0;
}

namespace {

std::string lowered(std::string name) {
  for (char& ch : name) ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
  return name;
}

}  // namespace

std::optional<std::string> NameIndex::find(std::string_view exact) const {
  bool lower = false;
  auto code = code_of(exact, &lower);
  bool coded = code && has(*code);
  if (coded && lower) return std::string(exact);
  // Folded once here: a DOS name fits the string's own buffer, so this costs no allocation.
  std::string key(exact);
  for (char& ch : key) ch = folded(ch);
  std::optional<std::string_view> best;
  bool exact_there = false;
  spelled_.each_folded(key, [&](std::string_view name) {
    if (name == exact) exact_there = true;
    if (!best || name < *best) best = name;
  });
  if (exact_there) return std::string(exact);
  // A spelling with a capital letter comes before the lower-case one in byte order.
  if (best) return std::string(*best);
  if (coded) return lowered(std::move(key));
  return std::nullopt;
}

std::vector<std::string> NameIndex::all(std::string_view any_case) const {
  std::vector<std::string> found;
  std::string key(any_case);
  for (char& ch : key) ch = folded(ch);
  spelled_.each_folded(key, [&](std::string_view name) { found.emplace_back(name); });
  if (auto code = code_of(any_case)) {
    if (has(*code)) found.push_back(lowered(key));
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool still_current(const DirStamp& then, const DirStamp& now, int64_t read_second) {
  return then == now && now.changed_ns / 1000000000 < read_second &&
         now.modified_ns / 1000000000 < read_second;
}

}  // namespace tarvo

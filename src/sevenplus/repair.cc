// Mending code lines damaged by one character.
//
// A changed character among the 64 data characters is found without trying each of its
// 215 other values in full: the CRC is linear, so a change of the byte at position p by
// xor d changes the CRC of the 64 characters by a value E[p][d] that does not depend on
// the rest of the line. Only the candidates whose CRC then fits the line's data check
// are decoded in full.
#include "sevenplus/repair.h"

#include <array>
#include <string>

namespace sevenplus {
namespace {

constexpr std::size_t kDataChars = 64;

struct Effects {
  std::array<std::array<std::uint16_t, 256>, kDataChars> e{};
  Effects() {
    for (int d = 0; d < 256; ++d) {
      // A byte d at the last position, followed by nothing; one place further on, the
      // same followed by one zero byte, and so on.
      std::uint16_t c = crc_step(0, static_cast<unsigned char>(d));
      for (std::size_t p = kDataChars; p-- > 0;) {
        e[p][static_cast<std::size_t>(d)] = c;
        c = crc_step(c, 0);
      }
    }
  }
};

const Effects& effects() {
  static const Effects t;
  return t;
}

// The low 14 bits the line's characters 65-67 claim for the CRC of its data characters;
// -1 when they are no digits.
int claimed_data_check(std::string_view line) {
  long v = 0;
  for (std::size_t i = kDataChars + 3; i-- > kDataChars;) {
    int d = digit_value(static_cast<unsigned char>(line[i]));
    if (d < 0) return -1;
    v = v * kDigitCount + d;
  }
  return static_cast<int>(v & 0x3FFF);
}

std::optional<CodeLine> accept(std::string_view candidate) {
  CodeLine d = decode_code_line(candidate);
  if (d.ok()) return d;
  return std::nullopt;
}

// One data character (positions 0..63) of a 69-character line changed.
std::optional<CodeLine> changed_data_char(std::string& line) {
  int claimed = claimed_data_check(line);
  if (claimed < 0) return std::nullopt;
  std::uint16_t crc = crc16(std::string_view(line).substr(0, kDataChars));
  const auto& e = effects().e;
  for (std::size_t p = 0; p < kDataChars; ++p) {
    unsigned char was = static_cast<unsigned char>(line[p]);
    for (int v = 0; v < kDigitCount; ++v) {
      unsigned char c = digit_char(v);
      if (c == was) continue;
      if (((crc ^ e[p][was ^ c]) & 0x3FFF) != claimed) continue;
      line[p] = static_cast<char>(c);
      if (auto d = accept(line)) return d;
      line[p] = static_cast<char>(was);
    }
  }
  return std::nullopt;
}

// The five check characters of a line with these 64 data characters, for each line
// number it may carry. The line check runs over the three number characters first and
// the data characters after them; the CRC being linear, the data's share is worked out
// once: a register value r followed by the data ends as Z(r) ^ K, Z linear in r.
class Checks {
 public:
  explicit Checks(std::string_view data) : data_check_(crc16(data) & 0x3FFFu) {
    k_ = 0;
    for (std::size_t i = data.size(); i-- > 0;) k_ = crc_step(k_, static_cast<unsigned char>(data[i]));
    for (int bit = 0; bit < 16; ++bit) {
      std::uint16_t r = static_cast<std::uint16_t>(1u << bit);
      for (std::size_t i = 0; i < data.size(); ++i) r = crc_step(r, 0);
      z_[static_cast<std::size_t>(bit)] = r;
    }
  }
  std::string for_line(int number) const {
    std::string out;
    std::uint32_t v = static_cast<std::uint32_t>(number) << 14 | data_check_;
    for (int i = 0; i < 3; ++i, v /= kDigitCount) out.push_back(static_cast<char>(digit_char(static_cast<int>(v % kDigitCount))));
    std::uint16_t r = 0;
    for (std::size_t i = 3; i-- > 0;) r = crc_step(r, static_cast<unsigned char>(out[i]));
    std::uint16_t c = k_;
    for (int bit = 0; bit < 16; ++bit)
      if (r >> bit & 1) c ^= z_[static_cast<std::size_t>(bit)];
    v = c & 0x7FFFu;
    for (int i = 0; i < 2; ++i, v /= kDigitCount) out.push_back(static_cast<char>(digit_char(static_cast<int>(v % kDigitCount))));
    return out;
  }

 private:
  std::uint32_t data_check_;
  std::uint16_t k_;
  std::array<std::uint16_t, 16> z_{};
};

// The data characters are sound and the check characters `tail` have lost, gained or
// changed one character: the line numbers a part may have give every candidate.
std::optional<CodeLine> mended_checks(std::string_view data, std::string_view tail) {
  const Checks checks(data);
  for (int n = 0; n < kMaxLinesPerPart; ++n) {
    std::string want = checks.for_line(n);
    bool fits = false;
    if (tail.size() == want.size()) {
      int differ = 0;
      for (std::size_t i = 0; i < want.size(); ++i) differ += want[i] != tail[i];
      fits = differ == 1;
    } else if (tail.size() + 1 == want.size()) {
      for (std::size_t i = 0; i < want.size() && !fits; ++i)
        fits = std::string_view(want).substr(0, i) == tail.substr(0, i) && std::string_view(want).substr(i + 1) == tail.substr(i);
    }
    if (fits)
      if (auto d = accept(std::string(data) + want)) return d;
  }
  return std::nullopt;
}

std::optional<CodeLine> one_changed(std::string line) {
  if (auto d = changed_data_char(line)) return d;
  return mended_checks(std::string_view(line).substr(0, kDataChars), std::string_view(line).substr(kDataChars));
}

}  // namespace

std::optional<CodeLine> repair_code_line(std::string_view line) {
  if (line.size() == kLineChars) {
    if (auto d = accept(line)) return d;
    return one_changed(std::string(line));
  }
  if (line.size() == kLineChars + 1) {
    for (std::size_t p = 0; p < line.size(); ++p) {
      std::string shorter = std::string(line.substr(0, p)) + std::string(line.substr(p + 1));
      if (auto d = accept(shorter)) return d;
    }
    return std::nullopt;
  }
  if (line.size() == kLineChars - 1) {
    // A lost character: insert a placeholder at each place and mend it as a changed one.
    for (std::size_t p = 0; p < kDataChars; ++p) {
      std::string longer = std::string(line.substr(0, p)) + '\x21' + std::string(line.substr(p));
      if (auto d = accept(longer)) return d;
      int claimed = claimed_data_check(longer);
      if (claimed < 0) continue;
      std::uint16_t crc = crc16(std::string_view(longer).substr(0, kDataChars));
      const auto& e = effects().e;
      for (int v = 1; v < kDigitCount; ++v) {
        unsigned char c = digit_char(v);
        if (((crc ^ e[p][0x21 ^ c]) & 0x3FFF) != claimed) continue;
        longer[p] = static_cast<char>(c);
        if (auto d = accept(longer)) return d;
      }
    }
    return mended_checks(line.substr(0, kDataChars), line.substr(kDataChars));
  }
  return std::nullopt;
}

}  // namespace sevenplus

// The 7PLUS wire format: digits, CRC, code lines and framed lines.
#include "sevenplus/format.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace sevenplus {
namespace {

// Turns bytes into 7PLUS lines and back. Tables holds the digit alphabet, its inverse and the CRC
// table; put_digits, get_digits and crc_step rest on it, and the code line and framed line
// functions rest on those. Both kinds of line are built front to back: the body, a check from a
// forward CRC over it, then a CRC run backwards over the 67 characters so far, so these steps
// cannot be swapped. Reading recomputes both checks; decode_code_line, parse_header and
// parse_stop_line report the outcome in flags, while parse_long_name_line rejects the line.
struct Tables {
  std::array<unsigned char, kDigitCount> chars{};
  std::array<short, 256> values{};
  std::array<std::uint16_t, 256> crc{};
  constexpr Tables() {
    values.fill(-1);
    int n = 0;
    for (int c = 0x21; c <= 0xFC; ++c) {
      // 0x21 to 0xFC are 220 codes; without these four exactly kDigitCount remain, so chars is
      // filled and not overrun. Each gap shifts what follows: ')' is digit 8 and '+', after the
      // missing '*', is 9.
      if (c == '*' || c == 0x7F || c == 0x91 || c == 0x93) continue;
      chars[n] = static_cast<unsigned char>(c);
      values[c] = static_cast<short>(n);
      ++n;
    }
    for (int i = 0; i < 256; ++i) {
      std::uint16_t r = static_cast<std::uint16_t>(i << 8);
      for (int b = 0; b < 8; ++b)
        r = static_cast<std::uint16_t>((r & 0x8000) ? (r << 1) ^ 0x1021 : r << 1);
      crc[i] = r;
    }
  }
};

// Built at compile time, so that the per-character lookups cost no guard.
constexpr Tables kTables;
constexpr const Tables& tables() { return kTables; }

// Writes the least significant digit first: 218 in two digits is 2, then 1. Anything beyond
// `count` digits is dropped, so the caller must bound the value: four digits hold 31 bits, three
// hold 23 and two hold 15.
void put_digits(std::string& out, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) {
    out.push_back(static_cast<char>(digit_char(static_cast<int>(value % kDigitCount))));
    value /= kDigitCount;
  }
}

// -1 when a character is outside the alphabet.
long long get_digits(std::string_view s) {
  long long v = 0;
  // Runs from the last character back, since put_digits wrote the low digit first.
  for (std::size_t i = s.size(); i-- > 0;) {
    int d = digit_value(static_cast<unsigned char>(s[i]));
    if (d < 0) return -1;
    v = v * kDigitCount + d;
  }
  return v;
}

std::uint16_t reverse_crc(std::string_view s) {
  std::uint16_t c = 0;
  for (std::size_t i = s.size(); i-- > 0;) c = crc_step(c, static_cast<unsigned char>(s[i]));
  return c;
}

std::string hex(unsigned long v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*lX", width, v);
  return buf;
}

std::string decimal(unsigned long v, int width) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%0*lu", width, v);
  return buf;
}

// Reads a whole fixed-width field of digits in `base`; nullopt unless every column is one.
std::optional<long> number_field(std::string_view line, std::size_t col, std::size_t width, int base) {
  if (line.size() < col - 1 + width) return std::nullopt;
  std::string_view f = line.substr(col - 1, width);
  long v = 0;
  auto [p, ec] = std::from_chars(f.data(), f.data() + f.size(), v, base);
  // from_chars skips no blanks, so a leading blank is an error and a trailing one leaves p short
  // of the end.
  if (ec != std::errc() || p != f.data() + f.size() || v < 0) return std::nullopt;
  return v;
}

}  // namespace

unsigned char digit_char(int value) { return tables().chars.at(static_cast<std::size_t>(value)); }

int digit_value(unsigned char c) { return tables().values[c]; }

std::uint16_t crc_step(std::uint16_t crc, unsigned char byte) {
  // From a zero start the first two bytes merely fill the register: 0x41, 0x42 give 0x4142. The
  // table can change the result from the third byte on.
  return static_cast<std::uint16_t>(tables().crc[crc >> 8] ^ (((crc & 0xFF) << 8) | byte));
}

std::uint16_t crc16(std::string_view bytes, std::uint16_t crc) {
  for (char c : bytes) crc = crc_step(crc, static_cast<unsigned char>(c));
  return crc;
}

std::string encode_code_line(const LineData& data, int line_in_part) {
  std::string out;
  out.reserve(kLineChars);
  for (std::size_t half = 0; half < 2; ++half) {
    // 248 bits as eight 31-bit values, most significant first.
    std::uint64_t acc = 0;
    int bits = 0;
    for (std::size_t i = half * 31; i < half * 31 + 31; ++i) {
      acc = (acc << 8) | data[i];
      bits += 8;
      if (bits >= 31) {
        bits -= 31;
        // The first value goes out after four bytes, leaving one bit over. The mask drops bits
        // already written, which are still in acc above the new ones. 31 bytes are 248 bits, so
        // each half ends with none left.
        put_digits(out, static_cast<std::uint32_t>((acc >> bits) & 0x7FFFFFFFu), 4);
      }
    }
  }
  std::uint16_t c = crc16(out);
  put_digits(out, (static_cast<std::uint32_t>(line_in_part) << 14) | (c & 0x3FFFu), 3);
  put_digits(out, reverse_crc(out) & 0x7FFFu, 2);
  return out;
}

std::string encode_code_line(std::span<const unsigned char> bytes, int line_in_part) {
  LineData d{};
  for (std::size_t i = 0; i < bytes.size() && i < kLineBytes; ++i) d[i] = bytes[i];
  return encode_code_line(d, line_in_part);
}

CodeLine decode_code_line(std::string_view line) {
  CodeLine r;
  if (line.size() != kLineChars) return r;
  for (char c : line)
    if (digit_value(static_cast<unsigned char>(c)) < 0) return r;
  for (std::size_t half = 0; half < 2; ++half) {
    std::uint64_t acc = 0;
    int bits = 0;
    std::size_t out = half * 31;
    for (std::size_t v = 0; v < 8; ++v) {
      long long value = get_digits(line.substr(half * 32 + v * 4, 4));
      // Four digits reach 2176782335, so a group can pass the alphabet check and still be no
      // 31-bit value. data may be partly filled by then; well_formed stays false.
      if (value >= (1LL << 31)) return r;
      acc = (acc << 31) | static_cast<std::uint64_t>(value);
      bits += 31;
      while (bits >= 8) {
        bits -= 8;
        r.data[out++] = static_cast<unsigned char>(acc >> bits);
      }
    }
  }
  r.well_formed = true;
  long long check = get_digits(line.substr(64, 3));
  r.line_in_part = static_cast<int>(check >> 14);
  r.data_check = (check & 0x3FFF) == (crc16(line.substr(0, 64)) & 0x3FFF);
  r.line_check = get_digits(line.substr(67, 2)) == (reverse_crc(line.substr(0, 67)) & 0x7FFF);
  return r;
}

std::string frame_line(std::string_view text) {
  if (text.size() > kFrameText) throw std::length_error("7PLUS line text longer than 66 columns");
  std::string out(text);
  out.resize(kFrameText, ' ');
  out.push_back(static_cast<char>(digit_char(crc16(out) % kDigitCount)));
  put_digits(out, reverse_crc(out) & 0x7FFFu, 2);
  return out;
}

bool frame_ok(std::string_view line) {
  if (line.size() != kLineChars) return false;
  int d = digit_value(static_cast<unsigned char>(line[66]));
  return d >= 0 && d == crc16(line.substr(0, kFrameText)) % kDigitCount &&
         get_digits(line.substr(67, 2)) == (reverse_crc(line.substr(0, 67)) & 0x7FFF);
}

std::string format_header(const Header& h) {
  std::string name = h.name.substr(0, 12);
  name.resize(12, ' ');
  // The widths are minimums: a size of 10000000 takes eight columns, the text grows to 67 and
  // frame_line throws. 138 lines are written as 138 * 64 = 8832, hex 2280.
  std::string t = " go_7+. " + decimal(h.part, 3) + " of " + decimal(h.parts, 3) + " " + name +
                  " " + decimal(h.size, 7) + " " + hex(h.lines_in_part * 64ul, 4) + " " +
                  hex(h.lines_per_part, 3) + " (7PLUS v2.2) " + std::string(kFrameMark) + "*";
  return frame_line(t);
}

HeaderParse parse_header(std::string_view line) {
  HeaderParse r;
  r.is_header = line.substr(0, 8) == " go_7+. ";
  if (!r.is_header) return r;
  r.checks_ok = frame_ok(line);
  auto part = number_field(line, 9, 3, 10);
  auto parts = number_field(line, 16, 3, 10);
  auto size = number_field(line, 33, 7, 10);
  auto lines = number_field(line, 41, 4, 16);
  auto per = number_field(line, 46, 3, 16);
  if (line.size() >= 31) {
    std::string_view n = line.substr(19, 12);
    while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
    r.h.name = std::string(n);
  }
  if (part) r.h.part = static_cast<int>(*part);
  if (parts) r.h.parts = static_cast<int>(*parts);
  if (size) r.h.size = *size;
  if (lines) r.h.lines_in_part = static_cast<int>(*lines / 64);
  if (per) r.h.lines_per_part = static_cast<int>(*per);
  // The order guards the substr calls: a value in `per` proves 48 columns, and size() >= 62 must
  // come before the substr at 49, which throws on a line shorter than that.
  r.fields_ok = part && parts && size && lines && per && line.substr(11, 4) == " of " &&
                *lines % 64 == 0 && !r.h.name.empty() && line.size() >= 62 &&
                line.substr(49, 12) == "(7PLUS v2.2)";
  return r;
}

std::string format_long_name_line(std::string_view long_name) {
  std::string t = "/" + std::string(long_name.substr(0, 61));
  t.resize(62, '/');
  return frame_line(t + std::string(kFrameMark) + "*");
}

std::optional<std::string> parse_long_name_line(std::string_view line) {
  // frame_ok goes before the substr calls because it proves the line has 69 characters.
  if (line.empty() || line[0] != '/' || !frame_ok(line) || line.substr(62, 4) != "\xB0\xB1\xB2*")
    return std::nullopt;
  std::string_view n = line.substr(1, 61);
  while (!n.empty() && n.back() == '/') n.remove_suffix(1);
  // A line of slashes alone gives an empty name, not nullopt.
  return std::string(n);
}

std::string format_stop_line(std::string_view stem, int part, int parts, std::uint32_t stamp) {
  std::string label(stem);
  label += parts == 1 ? ".7PL" : ".P" + hex(part, 2) + "/" + hex(parts, 2);
  std::string t = " stop_7+. (" + label + ") [" + hex(stamp, 8) + "]";
  t.resize(62, ' ');
  return frame_line(t + std::string(kFrameMark) + "\xDB");
}

std::optional<StopLine> parse_stop_line(std::string_view line) {
  if (line.substr(0, 9) != " stop_7+.") return std::nullopt;
  StopLine r;
  r.checks_ok = frame_ok(line);
  // Only the 62 text columns are searched, since check characters can themselves be parentheses or
  // brackets.
  std::string_view text = line.substr(0, std::min(line.size(), std::size_t{62}));
  auto open = text.find('(');
  auto close = text.find(')', open == std::string_view::npos ? 0 : open);
  if (open != std::string_view::npos && close != std::string_view::npos)
    r.label = std::string(text.substr(open + 1, close - open - 1));
  auto lb = text.find('[');
  if (lb != std::string_view::npos && lb + 10 <= text.size() && text[lb + 9] == ']') {
    // lb counts from 0 and number_field from 1, so the digit after '[' is in column lb + 2.
    auto f = number_field(text, lb + 2, 8, 16);
    if (f) {
      r.stamp = static_cast<std::uint32_t>(*f);
      r.has_stamp = true;
    }
  }
  return r;
}

}  // namespace sevenplus

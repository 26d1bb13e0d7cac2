// The 7PLUS wire format: digit alphabet, CRC, code lines and the framed text lines.
//
// Everything here is pure: bytes in, bytes out, no files. Lines are handled without
// their line end. Column numbers in the comments are 1-based, as sysops count them.
//
// A part file is
//   header line                 ` go_7+. 001 of 003 NAME.EXT ...`
//   long-name line (part 1)     `/long name////...`
//   code lines                  69 characters, 62 bytes each, numbered 0.. within the part
//   stop line                   ` stop_7+. (NAME.P01/03) [2A4320A3] ...`
// Header, long-name and stop lines share one frame: 66 characters of text followed by
// three check characters (see frame_line).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sevenplus {

inline constexpr int kDigitCount = 216;
inline constexpr std::size_t kLineChars = 69;     // every line the encoder writes
inline constexpr std::size_t kLineBytes = 62;     // data bytes in one code line
inline constexpr std::size_t kFrameText = 66;     // text columns of a framed line
inline constexpr int kMaxLinesPerPart = 512;
inline constexpr int kMaxParts = 255;
inline constexpr int kDefaultLinesPerPart = 138;

using LineData = std::array<unsigned char, kLineBytes>;

// ---- digits ----------------------------------------------------------------------------
// The character that stands for digit `value` (0..215).
unsigned char digit_char(int value);
// The value of a digit character, or -1 for a byte outside the alphabet
// (blank, `*`, CR, LF, NUL, ^Z, 0x7F, 0x91, 0x93, 0xFD..0xFF and all below 0x21).
int digit_value(unsigned char c);

// ---- CRC -------------------------------------------------------------------------------
// CRC-16, polynomial 0x1021, start 0, no final xor; each byte enters at the low end:
// crc = T[crc >> 8] ^ ((crc & 0xFF) << 8 | byte).
std::uint16_t crc_step(std::uint16_t crc, unsigned char byte);
std::uint16_t crc16(std::string_view bytes, std::uint16_t crc = 0);

// ---- code lines ------------------------------------------------------------------------
// The 69 characters for 62 data bytes at `line_in_part` (0..511): two 31-byte halves,
// each as eight 31-bit values of four digits (chars 1-64); chars 65-67 hold
// line_in_part << 14 | CRC(chars 1-64) & 0x3FFF; chars 68-69 hold
// CRC(chars 67 down to 1) & 0x7FFF.
std::string encode_code_line(const LineData& data, int line_in_part);
// Same, for the last line of a file: `bytes` (1..62) is zero-padded.
std::string encode_code_line(std::span<const unsigned char> bytes, int line_in_part);

// What decode_code_line found. `data` and `line_in_part` are filled whenever the line
// is well formed, even when a check fails, so a repairer can work on them.
struct CodeLine {
  bool well_formed = false;   // exactly 69 characters, all in the alphabet, every
                              // 4-digit group below 2^31
  bool data_check = false;    // chars 65-67: CRC of chars 1-64 matches
  bool line_check = false;    // chars 68-69: CRC of chars 67..1 matches
  int line_in_part = -1;      // from chars 65-67 (may exceed 511 on a damaged line)
  LineData data{};
  bool ok() const { return well_formed && data_check && line_check; }
};
CodeLine decode_code_line(std::string_view line);

// ---- framed lines (header, long name, stop) --------------------------------------------
// Appends the three check characters to 66 columns of text: col 67 is CRC(cols 1-66)
// mod 216 as a digit, cols 68-69 CRC(cols 67 down to 1) & 0x7FFF as two digits.
// `text` shorter than 66 columns is blank padded; longer is an error (std::length_error).
std::string frame_line(std::string_view text);
// True when `line` is 69 characters whose check characters fit its first 66.
bool frame_ok(std::string_view line);

// Bytes 0xB0 0xB1 0xB2 in cols 63-65 of framed lines; col 66 holds `*` in headers and
// long-name lines, 0xDB in stop lines.
inline constexpr std::string_view kFrameMark = "\xB0\xB1\xB2";

// ---- header line -----------------------------------------------------------------------
//  go_7+. 001 of 003 TEST.BIN     0020000 2280 08A (7PLUS v2.2) ###*ccc
struct Header {
  int part = 1;               // 1..255, decimal cols 9-11
  int parts = 1;              // cols 16-18
  std::string name;           // 8.3 name, cols 20-31 (without the blank padding)
  long size = 0;              // file size, decimal cols 33-39
  int lines_in_part = 0;      // code lines in this part; written as x64 in hex cols 41-44
  int lines_per_part = 0;     // hex cols 46-48
};
std::string format_header(const Header& h);
// What parse_header found. `fields_ok` says every field has the shape of its column;
// `checks_ok` says the frame's check characters fit. `h` is filled as far as fields read.
struct HeaderParse {
  bool is_header = false;     // starts " go_7+. " (the marker), whatever follows
  bool fields_ok = false;
  bool checks_ok = false;
  Header h;
  bool ok() const { return is_header && fields_ok && checks_ok; }
};
HeaderParse parse_header(std::string_view line);

// ---- long-name line (part 1, after the header) -----------------------------------------
// `/` + name padded with `/` to col 62. Names longer than 61 characters are cut.
std::string format_long_name_line(std::string_view long_name);
// The name when `line` is a long-name line with fitting checks (trailing `/` dropped).
std::optional<std::string> parse_long_name_line(std::string_view line);

// ---- stop line -------------------------------------------------------------------------
//  stop_7+. (TEST.P01/03) [2A4320A3]     ...###\xDBccc       (one part: (TEST.7PL))
// `stem` is the 8.3 name without its extension, upper case as on the header.
std::string format_stop_line(std::string_view stem, int part, int parts, std::uint32_t stamp);
struct StopLine {
  bool checks_ok = false;
  std::string label;          // text between the parentheses, e.g. "TEST.P01/03"
  std::uint32_t stamp = 0;    // DOS packed date<<16|time
  bool has_stamp = false;
};
// nullopt when the line does not begin " stop_7+.".
std::optional<StopLine> parse_stop_line(std::string_view line);

}  // namespace sevenplus

// The two text files of the correction road: the ERR file (error report) a decoder writes
// for damaged lines, and the COR file (correction) the sender makes from it.
//
// ERR:                                        COR:
//    go_text. TEST.ERR                           go_text. TEST.COR
//   7PLUS error report: TEST.BIN 08A /TEST.BIN/ 20000
//                                               7PLUS correction: TEST.BIN 20000 08A [2A4320A3]
//   02                  (part, hex)              P02:
//   027 028 FFF         (lines, 18 a row)        L027:
//   [2A4320A3]                                  <the 69-character code line>
//   00                                           P00:
//   CRC 3DE1                                    CRC XXXX
//    stop_text.                                  stop_text.
// Both CRCs run over the lines from the second through the `00` / ` P00:` line, each
// followed by one LF. Line numbers count code lines within their part from 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sevenplus {

struct DamagedPart {
  int part = 0;                // 1..255
  std::vector<int> lines;      // 0..511, in the order listed
};

struct ErrorReport {
  std::string report_name;     // from the go_text. line, e.g. "TEST.ERR"
  std::string name;            // 8.3 name of the encoded file
  std::string long_name;       // empty when the report carries none
  int lines_per_part = 0;
  long size = 0;
  std::vector<DamagedPart> parts;
  std::uint32_t stamp = 0;
};

// The ERR file's bytes, LF line ends.
std::string format_error_report(const ErrorReport& r);

struct ErrorReportParse {
  bool found = false;          // a " go_text. ....ERR" line and a report line were there
  bool crc_ok = false;
  bool fields_ok = false;      // every line had the shape it must have
  ErrorReport report;
  bool ok() const { return found && crc_ok && fields_ok; }
};
// Reads the first report in `text` (LF, CR LF or CR; text before the go_text. line is
// skipped, as is everything after the stop_text. line).
ErrorReportParse parse_error_report(std::string_view text);

struct CorrectedLine {
  int part = 0;
  int line = 0;
  std::string code_line;       // 69 characters as the encoder wrote it
};

struct Correction {
  std::string cor_name;        // for the go_text. line, e.g. "TEST.COR"
  std::string name;            // 8.3 name of the encoded file
  long size = 0;
  int lines_per_part = 0;
  std::uint32_t stamp = 0;
  std::vector<CorrectedLine> lines;  // in part, then line order
};

// A file of a correction stays within this many bytes; more lines go on in the next.
inline constexpr std::size_t kCorrectionFileLimit = 10000;

// The correction as one or more files (NAME.cor, then NAME.c01 ...), each complete with
// both header lines, its part lines, ` P00:`, CRC and stop line. LF line ends.
std::vector<std::string> format_correction_files(const Correction& c);

}  // namespace sevenplus

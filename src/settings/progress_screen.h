// The progress screen: every row, column and heading the run shows, in the order it shows them.
#pragma once

#include <string>

#include "host/screen.h"

namespace tarvo {

enum class Progress {
  Banner,
  DiskCheck,
  Scanning,
  Message,
  PartFound,
  CorrectionFound,
  Decoding,
  DecodedPart,
  FileDecoded,
  FileIncomplete,
  FileNotDecoded,
  ErrorReports,
  ErrorReportSent,
  Purge,
  PurgedPart,
  VirusCheck,
  JobLog,
  Done,
};

struct ProgressSpot {
  Progress what;
  int row;
  int column;
  const char* text;  // a heading or a mark; null where the section shows its item
  int blanks_after;  // clearing what an earlier, longer item left on the row
};

// A section shows its headings and marks by name, its items by the line they belong to.
// The texts are the system's own, misspellings included ("ulimate", "gatering",
// "virusses"): kept byte for byte, as sysops and their scripts know them.
inline constexpr ProgressSpot kProgressScreen[] = {
    // what                      row  col  text
    {Progress::Banner,             1,   1,
     "TARVO, the ulimate 7+ gatering program for FBB-BBS. Version 1.1 KAVELD", 0},
    {Progress::DiskCheck,          2,   1, "Checking diskspace ...", 0},
    {Progress::Scanning,           3,   1, "Scanning dirmes.sys ...", 0},
    {Progress::Message,            4,   1, nullptr, 15},  // M_000805.MES
    {Progress::PartFound,          4,  14, "[7+ found]", 0},
    {Progress::CorrectionFound,    4,  14, "[COR found]", 0},
    {Progress::Decoding,           4,   1, "Decoding ...               ", 0},
    {Progress::DecodedPart,        5,   1, nullptr, 0},   // PICTURE.P01
    // Whether the file came out; each mark covers a longer one before it.
    {Progress::FileDecoded,        5,  14, "[decoded]", 3},
    {Progress::FileIncomplete,     5,  14, "[incomplete]", 0},
    {Progress::FileNotDecoded,     5,  14, "[no result]", 1},
    {Progress::ErrorReports,       5,   1, "Sending ERR-reports", 6},  // and the decoder's mark
    {Progress::ErrorReportSent,    6,   1, nullptr, 0},   // PICTURE.ERR to QQ1AB
    {Progress::Purge,              6,   1, "Deleting old 7+ files ...", 0},
    {Progress::PurgedPart,         7,   1, nullptr, 0},   // PICTURE.P02
    {Progress::VirusCheck,         7,   1, "Checking for virusses", 0},
    {Progress::JobLog,             9,   1, "Writing job result to logfile ...", 0},
    {Progress::Done,              10,   1, "All done. 73's...", 0},
};

constexpr const ProgressSpot& progress_spot(Progress what) {
  return kProgressScreen[static_cast<int>(what)];
}
static_assert([] {
  int i = 0;
  for (const auto& spot : kProgressScreen)
    if (spot.what != static_cast<Progress>(i++)) return false;
  return true;
}(), "the table lists the spots in the order of Progress");

// Shows the heading or mark of the spot, or the item given for it.
inline void show(Screen& screen, Progress what, const std::string& item = {}) {
  const ProgressSpot& spot = progress_spot(what);
  screen.locate(spot.row, spot.column);
  screen.print_padded(spot.text ? std::string_view(spot.text) : std::string_view(item), spot.blanks_after);
}

}  // namespace tarvo

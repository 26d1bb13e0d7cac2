// The sender's side of the correction road: from an error report and the original file,
// the correction file(s) carrying the code lines the report asks for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sevenplus/reports.h"

namespace sevenplus {

struct CorrectionFile {
  std::string name;            // "test.cor", "test.c01", ...
  std::string text;
};

// `stem` names the output files (lower-cased). `stamp` is the original's own stamp; it
// goes into the correction so the receiving decoder can tell a changed original. A line
// listed twice is sent once. Throws Failure: kExitNotFound when `original` is not the
// size the report speaks of, kExitCorrupted when it asks for a part or a line the file
// does not have (the receiver could not use such a correction).
std::vector<CorrectionFile> make_correction(const ErrorReport& report, std::string_view original,
                                            std::uint32_t stamp, std::string_view stem);

}  // namespace sevenplus

// Mending a code line that a link has damaged by one character.
#pragma once

#include <optional>
#include <string_view>

#include "sevenplus/format.h"

namespace sevenplus {

// The code line `line` was before one character of it was changed, lost or added, when
// exactly such a line passes both checks; nullopt otherwise. A line with its checks
// intact is returned as it is.
//
// The checks hold 29 bits, and one change gives some 15,000 candidate lines, so a line
// damaged in two places is mended by chance about once in 35,000 lines; the caller's
// test of the line number (it must be a missing line of the part) lowers that further.
std::optional<CodeLine> repair_code_line(std::string_view line);

}  // namespace sevenplus

// Reading 7PLUS parts from a file into the decoded file's assembly.
//
// A file may hold one part or several (a joined file, or one BBS message carrying all
// parts), with any text before, between and after them: only what stands between a
// header line (` go_7+.` from column 1) and its stop line is read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sevenplus/assembly.h"
#include "sevenplus/line_reader.h"

namespace sevenplus {

enum class PartFault {
  None,
  NoStartLine,       // no header line at all
  HeaderCorrupt,     // a header line whose checks or fields do not hold
  EighthBitStripped, // a header line that has lost the eighth bit of its bytes
};

struct PartScan {
  std::vector<int> parts;      // the parts of the assembly's file found, in order
  PartFault fault = PartFault::None;
  std::string detail;          // what was wrong with the header, for the console
};

// Reads every part in `in`. When `file` is empty, the first sound header starts it (the
// first of file `want`, when given). Reading stops at the first header fault.
PartScan read_parts(LineReader& in, std::optional<Assembly>& file, const FileIdentity* want = nullptr);

// The files whose parts `in` holds, in the order their first sound header comes.
std::vector<FileIdentity> files_in(LineReader& in);

}  // namespace sevenplus

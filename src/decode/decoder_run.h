// Decoder run (section 6): the decoder on every first part, and what came of each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode/lost_parts.h"
#include "scan/part_reference.h"
#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

// The file a first part's marker line names: " go_7+. 001 of 003 NAME.EXT     SIZE ...".
// Empty name when the line is no marker line.
struct PartHeader {
  std::string name;
  int64_t size = 0;
  int parts = 0;  // how many parts the file has
};
PartHeader read_part_header(const std::string& line);

// "part 2 (12 lines), part 4 (1 line)" from a decoder's ERR file; empty when it lists none.
std::string lacking_parts(const std::vector<std::string>& err_lines);

// Each decoder command runs in the decoded-files directory (setting 6), as the decoder
// writes into the directory it runs in; the job comes back to its own directory after each.
// A file due for a lost-part request is decoded with the option that has the ERR file
// ask for its missing parts, from its first part in the parts directory, whichever it is;
// each of the plan's other starts without it. The reference names each file's sender.
void decode_first_parts(RunState& state, Platform& p, const PartReference& ref,
                        const LostPartPlan& plan = {});

}  // namespace tarvo

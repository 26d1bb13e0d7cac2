// Decoder run (section 6): the decoder on every first part, and what came of each.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

void decode_first_parts(RunState& state, Platform& p);

}  // namespace tarvo

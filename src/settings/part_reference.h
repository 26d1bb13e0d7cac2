// The part reference file tarvo.ref: who sent which part or correction, for the error reports.
#pragma once

#include <optional>
#include <string>

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

// Emptied in the start directory, and left open for the scan's records.
void open_part_reference(Platform& p);
void add_part_reference(Platform& p, const std::string& base_name, const std::string& sender);

// The sender of the first part whose base name occurs in the ERR file's name.
std::optional<std::string> sender_of(const RunState& state, Platform& p,
                                     const std::string& err_name);

// Deleted from the job's directory (setting 9) by the DEL command.
void delete_part_reference(const RunState& state, Platform& p);

}  // namespace tarvo

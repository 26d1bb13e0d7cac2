// Message body extraction: 7PLUS parts and correction files copied out of message files.
#pragma once

#include <string>

#include "state/run_state.h"
#include "system/platform.h"

namespace tarvo {

bool is_part_marker(const std::string& line);
bool is_correction_marker(const std::string& line);
std::string base_name_of(const std::string& marker);    // error 5 without a usable point
std::string part_number_of(const std::string& marker);  // "01", "0A" for part 10
std::string correction_name_of(const std::string& marker);

void extract_message(RunState& state, Platform& p, const std::string& message_path,
                     const std::string& sender);

}  // namespace tarvo

// The virus check: the scanner SCAN over the decoded files, its report read back.
#pragma once

#include <string>

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

bool is_clean_result_line(const std::string& line);
void check_for_viruses(RunState& state, Platform& p);

}  // namespace tarvo

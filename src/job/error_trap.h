// The error notice: what the error trap posts to the sysop when a run fails.
#pragma once

#include "state/run_state.h"
#include "system/platform.h"

namespace tarvo {

// With the section number and current item as they stood at the failure.
void post_error_notice(const RunState& state, Platform& p, int number);

}  // namespace tarvo

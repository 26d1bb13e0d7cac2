// Section 7: an error report to the sender of every file the decoder could not complete.
#pragma once

#include "state/run_state.h"
#include "system/platform.h"

namespace tarvo {

void send_error_reports(RunState& state, Platform& p);

}  // namespace tarvo

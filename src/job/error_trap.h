// The error trap: every failure of a run ends here, in an error notice to the sysop.
#pragma once

#include <string>

#include "state/run_state.h"
#include "system/platform.h"

namespace tarvo {

// Posts the error notice and changes to setting 9. A failure in here is not trapped:
// it leaves with `step` telling what the trap was doing.
void error_trap(RunState& state, Platform& p, int number, std::string& step);

}  // namespace tarvo

// The disk space guard: a nearly full disk stops the run before it touches anything.
#pragma once

#include <cstdint>

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

bool space_too_low(int64_t free_kilobytes, double limit);  // equal goes on
// True when the run must end here; the disk space warning has then been posted.
bool disk_space_low(RunState& state, Platform& p);

}  // namespace tarvo

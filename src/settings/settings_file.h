// The settings file tarvo.cfg: thirteen settings known only by their position.
#pragma once

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

// Comment lines begin with "#"; every other line, an empty one too, takes the next
// position. Lines past the thirteenth are ignored. Returns how many lines took a position.
size_t read_settings(RunState& state, Platform& p);

}  // namespace tarvo

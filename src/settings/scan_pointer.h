// The scan pointer file tarvo.ptr: the message number up to which the base was scanned.
#pragma once

#include <cstdint>

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

void read_scan_pointer(RunState& state, Platform& p);  // from the start directory
void save_scan_pointer(RunState& state, Platform& p, int32_t last_number);  // into setting 9

}  // namespace tarvo

// Section 6: every first part in the parts directory handed to the decoder 7plus.
#pragma once

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

// Run in the decoded-files directory: the decoder writes into the current directory.
void decode_first_parts(RunState& state, Platform& p);

}  // namespace tarvo

// Section 6: every first part in the parts directory handed to the decoder 7plus.
#pragma once

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

// Each decoder command runs in the decoded-files directory (setting 6), as the decoder
// writes into the directory it runs in; the job comes back to its own directory after each.
void decode_first_parts(RunState& state, Platform& p);

}  // namespace tarvo

// Section 6: every first part in the parts directory handed to the decoder 7plus.
#pragma once

#include <vector>

#include "decode/lost_parts.h"
#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

// Run in the decoded-files directory: the decoder writes into the current directory.
// A file due for a lost-part request is decoded with the option that has the ERR file
// ask for its missing parts, from its first part in the parts directory, whichever it is.
// So is each of the other starts, without that option.
void decode_first_parts(RunState& state, Platform& p, const LostPartPlan& plan = {});

}  // namespace tarvo

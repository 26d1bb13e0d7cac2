// Section 7: an error report to the sender of every file the decoder could not complete.
#pragma once

#include "state/run_state.h"
#include "system/platform.h"

namespace tarvo {

// From the ERR files in the current directory; they stay there for delete_error_files.
void send_error_reports(RunState& state, Platform& p);
void delete_error_files(Platform& p);

}  // namespace tarvo

// One run of the job: the main sequence of sections 1 to 8 over one run state.
#pragma once

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

void main_sequence(RunState& state, Platform& p);
// The main sequence under the error trap; returns when the run has ended, however.
void run_job(RunState& state, Platform& p);

}  // namespace tarvo

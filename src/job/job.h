// One run of the job: the main sequence of sections 1 to 8 over one run state.
#pragma once

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

void main_sequence(RunState& state, Platform& p);
// The main sequence under the error trap; returns when the run has ended, however.
void run_job(RunState& state, Platform& p);

// For monitoring (tarvo --exit-status): what a run that has ended says by its exit status.
enum ExitStatus : int {
  kRunWent = 0,
  kRunFailed = 1,        // through the error trap
  kPostingsWait = 3,     // messages of the run wait in the outbox
  kVirusCheckNotDone = 4,
};
int exit_status(const RunState& state);

}  // namespace tarvo

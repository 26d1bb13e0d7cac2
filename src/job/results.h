// The job results block: the job log tarvo.log, and the job report when setting 11 asks.
#pragma once

#include <string>
#include <vector>

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

std::vector<std::string> results_block(const RunState& state, Platform& p);
void write_job_log(RunState& state, Platform& p);
void post_job_report(RunState& state, Platform& p);  // only when setting 11 begins with Y

}  // namespace tarvo

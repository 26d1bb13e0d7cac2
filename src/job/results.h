// The job results block: the job log tarvo.log, and the job report when setting 11 asks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

// Each kind of file named up to this many times, then "and N more".
constexpr size_t kNamedPerKind = 50;
// The history tarvo.his keeps this many bytes of the newest runs at most.
constexpr size_t kHistoryBytes = 2 * 1024 * 1024;

// The counts as they always were, then the files of the run by name.
std::vector<std::string> results_block(const RunState& state, Platform& p);
std::vector<std::string> named_lines(const RunRecord& record);
// A file decoded, a request mailed, a part purged, a virus or a check not done, a posting
// that waits: what makes setting 11 of A post the report.
bool something_happened(const RunState& state);
// tarvo.log replaced, and the block appended to the history tarvo.his.
void write_job_log(RunState& state, Platform& p);
// The newest runs of a history that fit into `most` bytes, each run whole.
std::string kept_runs(const std::string& history, size_t most);
void post_job_report(RunState& state, Platform& p);  // setting 11: Y always, A when something happened
// The run told in a few lines, for a sysop at the terminal.
std::vector<std::string> run_summary(const RunState& state);

}  // namespace tarvo

// The purge: part files older than setting 10 allows are deleted from the parts directory.
#pragma once

#include <cstdint>
#include <string>

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

// Day number of the date plus the days a part stays, rounded half to even.
int32_t purge_deadline(const std::string& date, double days_kept);
// Run in the parts directory: the file list names the parts by their bare names.
void purge_old_parts(RunState& state, Platform& p);

}  // namespace tarvo

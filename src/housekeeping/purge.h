// The purge: part files older than setting 10 allows are deleted from the parts directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

// Day number of the date plus the days a part stays, rounded half to even.
int32_t purge_deadline(const std::string& date, double days_kept);
// Lists and deletes in the parts directory (setting 5), wherever the job stands; gives the
// base names of the parts it kept, as listed, for the part reference.
std::vector<std::string> purge_old_parts(RunState& state, Platform& p);

}  // namespace tarvo

// The error notice: what the error trap posts to the sysop when a run fails.
#pragma once

#include "bbsmail/import_message.h"
#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

// With the section number and current item as they stood at the failure.
Posting post_error_notice(RunState& state, Platform& p, int number);

// The line for standard error, where cron and systemd look: the failure, its section
// and item, and where the notice went.
std::string failure_line(const RunState& state, int number, const std::string& notice_place);

// What to fix, in one line, from the failure, its section and the settings; empty when
// there is nothing to say beyond the failure itself.
std::string what_to_fix(const RunState& state, int number, FileSystem& fs);

}  // namespace tarvo

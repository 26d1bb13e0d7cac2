// One line on standard error for cron and systemd, which read nothing else of a run.
#pragma once

#include <string>

namespace tarvo {

// "tarvo: " and the line; the console (standard output) may go nowhere under cron.
void tell_standard_error(const std::string& line);

}  // namespace tarvo

// Lock files the job holds beside a target: removed when released and when a signal ends the run.
#pragma once

#include <string>

namespace tarvo {

// The lock file at this host path was created by the job. A run ended by SIGTERM, SIGINT
// or SIGHUP (a cron timeout, a sysop's Ctrl-C) removes it on the way out: the BBS would
// hold off its import file for an hour otherwise.
void hold_lock(const std::string& lock);
void release_lock(const std::string& lock);  // removes the file

}  // namespace tarvo

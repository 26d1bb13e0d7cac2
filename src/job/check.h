// tarvo --check: the settings and the world they name, looked at without changing anything.
#pragma once

#include <string>
#include <vector>

#include "dos/platform.h"

namespace tarvo {

struct CheckReport {
  std::vector<std::string> lines;
  int problems = 0;  // things that would make a run fail or do nothing useful
};

// Reads tarvo.cfg in the current directory and what its settings name: directories,
// the message directory file and the scan pointer, the import file, mail.lck, the outbox,
// the decoder and the scanner that would run and the scanner's virus database.
// program_dir is the job's program directory, when it has one.
CheckReport check_setup(Platform& p, const std::optional<std::string>& program_dir);

}  // namespace tarvo

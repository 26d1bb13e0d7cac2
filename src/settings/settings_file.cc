// Reads tarvo.cfg from the start directory into the settings list.
#include "settings/settings_file.h"

#include "dos/files.h"

namespace tarvo {

size_t read_settings(RunState& state, Platform& p) {
  p.files.open(kMainChannel, "tarvo.cfg", Mode::Input);
  size_t next = 0;
  while (!p.files.at_end(kMainChannel)) {
    std::string line = p.files.read_line(kMainChannel);
    if (!line.empty() && line[0] == '#') continue;
    if (next < state.settings.size()) state.settings[next] = line;
    ++next;
  }
  return next;
}

}  // namespace tarvo

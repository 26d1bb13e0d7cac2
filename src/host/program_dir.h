// The job's program directory: where its own decoder and scanner are looked for before PATH.
#pragma once

#include <optional>
#include <string>

namespace tarvo {

// TARVO_PROGRAMS when it names an absolute directory; else the bundled programs beside
// the running tarvo: <prefix>/libexec/tarvo when installed, libexec/tarvo in the build
// tree. None when neither exists.
std::optional<std::string> program_dir();

// The same rule on given parts, for tests: the variable's value (null when unset) and
// the directory the running program lies in.
std::optional<std::string> program_dir_for(const char* variable, const std::string& exe_dir);

}  // namespace tarvo

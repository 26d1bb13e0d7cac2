// The program directory: TARVO_PROGRAMS, else the bundled programs found from the running tarvo.
#include "host/program_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "host/host_probe.h"

// Set by the build: from the installed bin/ to libexec/tarvo, and from the build tree's
// tarvo to the place the build puts the programs.
#ifndef TARVO_INSTALLED_PROGRAMS
#define TARVO_INSTALLED_PROGRAMS "../libexec/tarvo"
#endif
#ifndef TARVO_BUILT_PROGRAMS
#define TARVO_BUILT_PROGRAMS "libexec/tarvo"
#endif

namespace tarvo {

namespace {

std::string running_dir() {
  std::string target(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", target.data(), target.size());
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return "";
  target.resize(static_cast<size_t>(n));
  return HostPath(target).dir().str();
}

}  // namespace

std::optional<std::string> program_dir_for(const char* variable, const std::string& exe_dir) {
  // A relative directory would be looked up from wherever the job stands at that moment,
  // the decoded files of strangers among them.
  if (variable && *variable) {
    if (variable[0] == '/') return std::string(variable);
    return std::nullopt;
  }
  if (exe_dir.empty()) return std::nullopt;
  for (const char* relative : {TARVO_INSTALLED_PROGRAMS, TARVO_BUILT_PROGRAMS}) {
    std::string dir = exe_dir + "/" + relative;
    if (is_directory(host_file_io(), HostPath(dir))) return dir;
  }
  return std::nullopt;
}

std::optional<std::string> program_dir() {
  return program_dir_for(std::getenv("TARVO_PROGRAMS"), running_dir());
}

}  // namespace tarvo

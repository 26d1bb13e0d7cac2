// stat and access: what a host path names and what this user may do with it.
#include "system/host_probe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "system/handles.h"
#include "system/file_system.h"

namespace tarvo {

// stat follows links, so a link to a directory counts as one; a path that cannot be examined gives
// false.
bool is_directory(const std::string& host_path) {
  struct stat st;
  return ::stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::string& host_path) {
  struct stat st;
  return ::stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool can_write(const std::string& host_path) { return ::access(host_path.c_str(), W_OK) == 0; }

// Both paths must exist: a missing path is not even the same as itself.
bool same_directory(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::vector<std::string> file_names(const std::string& host_dir) {
  std::vector<std::string> names;
  if (DirHandle dir{::opendir(host_dir.c_str())}) {
    // readdir gives bare names, so each is joined to the directory before the test, which also
    // drops "." and "..".
    while (dirent* e = ::readdir(dir.get()))
      if (is_regular_file(join_host(host_dir, e->d_name))) names.push_back(e->d_name);
  }
  // readdir promises no order; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tarvo

// Host paths: joining them, their directory, what they name and what this user may do with it.
#include "host/host_probe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "host/handles.h"

namespace tarvo {

std::string join_host(const std::string& dir, const std::string& name) {
  std::string joined;
  joined.reserve(dir.size() + 1 + name.size());
  joined.append(dir);
  if (!dir.empty() && dir.back() != '/') joined.push_back('/');
  return joined.append(name);
}

std::string host_dir_of(const std::string& path) {
  auto at = path.find_last_of('/');
  if (at == std::string::npos) return ".";
  return at == 0 ? "/" : path.substr(0, at);
}

bool is_directory(const std::string& host_path) {
  struct stat st;
  return ::stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::string& host_path) {
  struct stat st;
  return ::stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool can_write(const std::string& host_path) { return ::access(host_path.c_str(), W_OK) == 0; }

bool same_directory(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::vector<std::string> file_names(const std::string& host_dir) {
  std::vector<std::string> names;
  if (DirHandle dir{::opendir(host_dir.c_str())}) {
    while (dirent* e = ::readdir(dir.get()))
      if (is_regular_file(join_host(host_dir, e->d_name))) names.push_back(e->d_name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tarvo

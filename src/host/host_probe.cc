// Host paths: joining them, their directory, what they name and what this user may do with it.
#include "host/host_probe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>


namespace tarvo {

std::string join_host(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string host_dir_of(const std::string& path) {
  auto at = path.find_last_of('/');
  if (at == std::string::npos) return ".";
  return at == 0 ? "/" : path.substr(0, at);
}

bool is_directory(FileIo& io, const std::string& host_path) {
  struct stat st;
  return io.stat(host_path, st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(FileIo& io, const std::string& host_path) {
  struct stat st;
  return io.stat(host_path, st) == 0 && S_ISREG(st.st_mode);
}

bool can_write(FileIo& io, const std::string& host_path) { return io.access(host_path, W_OK) == 0; }

bool same_directory(FileIo& io, const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return io.stat(a, sa) == 0 && io.stat(b, sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::vector<std::string> file_names(FileIo& io, const std::string& host_dir) {
  std::vector<std::string> names;
  io.read_dir(host_dir, [&](std::string_view name, int) {
    std::string n(name);
    if (is_regular_file(io, join_host(host_dir, n))) names.push_back(n);
  });
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tarvo

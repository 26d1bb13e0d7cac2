// Host paths: what they name and what this user may do with it.
#include "host/host_probe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/host_error.h"

namespace tarvo {

// Answers questions about a path by asking the FileIo afresh each time and keeping nothing, so an
// answer may be out of date once given. Symbolic links are followed except in is_symbolic_link.
// The plain yes-or-no probes take a failed look for a no, while still_a_regular_file and
// regular_file_changed accept only ENOENT as absence and hand other failures to fail_host.
bool is_directory(FileIo& io, const HostPath& path) {
  struct stat st;
  return io.stat(path, st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(FileIo& io, const HostPath& path) {
  struct stat st;
  return io.stat(path, st) == 0 && S_ISREG(st.st_mode);
}

std::optional<uint64_t> regular_file_length(FileIo& io, const HostPath& path) {
  struct stat st;
  if (io.stat(path, st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

bool is_symbolic_link(FileIo& io, const HostPath& path) {
  struct stat st;
  return io.lstat(path, st) == 0 && S_ISLNK(st.st_mode);
}

bool still_a_regular_file(FileIo& io, const HostPath& path) {
  struct stat st;
  if (io.stat(path, st) == 0) return S_ISREG(st.st_mode);
  if (errno != ENOENT) fail_host(errno);
  return false;
}

std::optional<std::time_t> regular_file_changed(FileIo& io, const HostPath& path) {
  struct stat st;
  if (io.stat(path, st) == 0) return S_ISREG(st.st_mode) ? std::optional(st.st_mtime) : std::nullopt;
  if (errno != ENOENT) fail_host(errno);
  return std::nullopt;
}

bool can_write(FileIo& io, const HostPath& path) { return io.access(path, W_OK) == 0; }

bool is_runnable(FileIo& io, const HostPath& path) {
  // The type is checked first because X_OK on a directory means it may be searched, not run.
  return is_regular_file(io, path) && io.access(path, X_OK) == 0;
}

bool same_directory(FileIo& io, const HostPath& a, const HostPath& b) {
  struct stat sa, sb;
  // Device and inode together identify a directory, so different spellings of its path, or a link
  // to it, compare equal.
  return io.stat(a, sa) == 0 && io.stat(b, sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::vector<std::string> file_names(FileIo& io, const HostPath& dir) {
  std::vector<std::string> names;
  io.read_dir(dir, [&](std::string_view name, int, FileIo::EntryKind) {
    std::string n(name);
    // The lookup follows links, so a link to a plain file is listed under the link's own name.
    if (is_regular_file(io, dir / n)) names.push_back(n);
  });
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tarvo

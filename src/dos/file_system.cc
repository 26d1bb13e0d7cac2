// Path resolution: drive mapping, 8.3 names, host spelling, and the directory cache.
#include "dos/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "dos/dos_name.h"
#include "basic/error.h"
#include "host/handles.h"
#include "host/host_error.h"
#include "host/host_probe.h"
#include "basic/text.h"

namespace tarvo {

namespace {

int64_t nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A name pattern without wildcards matches the one name whose 8.3 fields it fills
// (find-first compares the fields, padded and cut to 8 and 3).
std::string name_of_fields(const std::string& pattern) {
  auto point = pattern.find('.');
  std::string base = text::upper(pattern.substr(0, point).substr(0, 8));
  std::string ext = point == std::string::npos ? "" : text::upper(pattern.substr(point + 1).substr(0, 3));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  while (!ext.empty() && ext.back() == ' ') ext.pop_back();
  return ext.empty() ? base : base + "." + ext;
}

std::string without_trailing_slash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool holds(const std::string& dir, const std::string& path) {
  if (dir == "/") return true;
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         path[dir.size()] == '/');
}

// A directory that cannot be listed in full is an error with its number: taken for an
// empty one, it would pass files by unseen (and an ERR file would be deleted that had no
// report). One that has gone since its path was resolved lists nothing.
DirHandle open_listed_dir(const std::string& dir) {
  DirHandle d(::opendir(dir.c_str()));
  if (!d && errno != ENOENT) fail_host(errno, Error::PathNotFound);
  return d;
}

dirent* next_listed_entry(DIR* d) {
  errno = 0;
  dirent* e = ::readdir(d);
  if (!e && errno != 0) fail_host(errno);
  return e;
}

// A listed entry that is a plain file; one that has gone meanwhile (or a link to nothing)
// is none, any other failure to look at it is an error. dir_fd: the directory the name
// stands in, AT_FDCWD for a full path.
std::optional<struct stat> listed_plain_file(const std::string& name, int dir_fd = AT_FDCWD) {
  struct stat st;
  if (::fstatat(dir_fd, name.c_str(), &st, 0) != 0) {
    if (errno == ENOENT) return std::nullopt;
    fail_host(errno);
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return st;
}

}  // namespace

bool FileSystem::drive_mapped(char drive) const {
  return mapped_.count(static_cast<char>(std::toupper(static_cast<unsigned char>(drive)))) != 0;
}

FileSystem::FileSystem() {
  std::string here;
  if (char* p = ::getcwd(nullptr, 0)) {
    here = p;
    std::free(p);
  }
  cwd_ = here.empty() ? "/" : here;
  size_t best = 0;
  bool found = false;
  for (char d = 'A'; d <= 'Z'; ++d) {
    std::string var = std::string("TARVO_DRIVE_") + d;
    if (const char* v = std::getenv(var.c_str()); v && *v) {
      std::string root = without_trailing_slash(v);
      if (root[0] != '/') root = join_host(cwd_, root);
      mapped_[d] = root;
      if (holds(root, cwd_) && (!found || root.size() > best)) {
        best = root.size();
        current_drive_ = d;
        found = true;
      }
    }
  }
}

std::string FileSystem::drive_root(char drive) {
  auto it = mapped_.find(drive);
  if (it == mapped_.end()) return "/";
  if (drives_checked_.count(drive) == 0) {  // once a run: the drives stay where they are
    if (!is_directory(it->second)) fail(Error::DeviceUnavailable);
    drives_checked_.insert(drive);
  }
  return it->second;
}

FileSystem::Split FileSystem::split(const std::string& dos) {
  Split s;
  std::string rest = dos;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    s.drive = text::upper(rest.substr(0, 1))[0];
    rest = rest.substr(2);
  }
  bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  if (s.drive) {
    std::string root = drive_root(*s.drive);
    if (absolute) {
      s.base = root;
    } else if (*s.drive == current_drive_) {
      s.base = cwd_;
    } else {
      auto it = drive_cwd_.find(*s.drive);
      s.base = it != drive_cwd_.end() ? it->second : root;
    }
  } else {
    s.base = absolute ? "/" : cwd_;
  }
  std::string part;
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) s.parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) s.parts.push_back(part);
  return s;
}

namespace {

DirStamp stamp_of(const std::string& dir) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return {};
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          nanoseconds(st.st_ctim), nanoseconds(st.st_mtim)};
}

}  // namespace

const NameIndex& FileSystem::entries(const std::string& dir, bool check) {
  auto it = cache_.find(dir);
  if (it != cache_.end()) {
    Listing& known = it->second;
    if (known.checked == commands_ && !check) return known.names;
    if (still_current(known.stamp, stamp_of(dir), known.read_second)) {
      known.checked = commands_;
      return known.names;
    }
  }
  Listing listing;
  listing.checked = commands_;
  listing.stamp = stamp_of(dir);
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);  // the clock file times are taken from
  listing.read_second = now.tv_sec;
  DirHandle d(::opendir(dir.c_str()));
  if (d) {
    while (dirent* e = ::readdir(d.get())) {
      std::string_view n = e->d_name;
      if (n != "." && n != "..") listing.names.add(n);
    }
  }
  return (cache_[dir] = std::move(listing)).names;
}

std::optional<std::string> FileSystem::find_entry(const std::string& dir, const std::string& name,
                                                  bool dos_names_only, bool refresh_on_miss) {
  std::string key = text::upper(name);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && !refresh_on_miss) break;
    auto found = entries(dir, pass == 1).find(key, name);
    // names differing only in case are all valid 8.3 names or none is
    if (found && (!dos_names_only || dos::visible_name(*found))) return found;
  }
  return std::nullopt;
}

void FileSystem::created(const std::string& host_path) {
  auto it = cache_.find(host_dir_of(host_path));
  auto name = std::string_view(host_path).substr(host_path.find_last_of('/') + 1);
  if (it != cache_.end()) it->second.names.add(name);
}

void FileSystem::removed(const std::string& host_path) {
  auto it = cache_.find(host_dir_of(host_path));
  auto name = std::string_view(host_path).substr(host_path.find_last_of('/') + 1);
  if (it != cache_.end()) it->second.names.remove(name);
}

void FileSystem::after_command() {
  ++commands_;
  dirs_.clear();
  dos_dirs_.clear();
}

// Resolves the first count components as directories that must exist (76 otherwise);
// lenient: missing ones are taken in lower case instead.
std::string FileSystem::walk_dirs(const Split& s, size_t count, bool lenient) {
  std::string dir = s.base;
  for (size_t i = 0; i < count; ++i) {
    const std::string& part = s.parts[i];
    if (part == ".") continue;
    if (part == "..") {
      dir = host_dir_of(dir);
      continue;
    }
    std::string key = dir + '\0' + part;
    if (auto known = dirs_.find(key); known != dirs_.end()) {
      dir = known->second;
      continue;
    }
    auto found = find_entry(dir, part, false, true);
    std::string next = join_host(dir, found ? *found : text::lower(part));
    if (!lenient) {
      struct stat st;
      if (::stat(next.c_str(), &st) != 0) fail_host(errno, Error::PathNotFound);
      if (!S_ISDIR(st.st_mode)) fail(Error::PathNotFound);
      dirs_[key] = next;
    }
    dir = next;
  }
  return dir;
}

std::string FileSystem::file_path(const std::string& dos, bool must_exist) {
  if (dos.empty()) fail(Error::BadFileNameOrNumber);
  // A run opens thousands of files in a dozen directories: the directory text, up to the
  // name, is resolved once.
  size_t cut = dos.size();
  while (cut > 0 && dos[cut - 1] != '\\' && dos[cut - 1] != '/') --cut;
  cut = cut == 0 ? std::string::npos : cut - 1;
  if (cut == std::string::npos && dos.size() >= 2 && dos[1] == ':') cut = 1;
  size_t name_at = cut == std::string::npos ? 0 : cut + 1;
  std::string_view dir_text = std::string_view(dos).substr(0, name_at);
  std::string resolved;
  const std::string* dir = &resolved;
  std::string name;
  if (name_at < dos.size()) {
    if (auto known = dos_dirs_.find(dir_text); known != dos_dirs_.end()) {
      name = dos::checked_name(dos.substr(name_at));
      dir = &known->second;  // the entries stay as long as this call
    } else {
      Split s = split(std::string(dir_text));
      name = dos::checked_name(dos.substr(name_at));
      resolved = walk_dirs(s, s.parts.size(), false);
      dos_dirs_.emplace(dir_text, resolved);
    }
  } else {
    Split s = split(dos);
    if (s.parts.empty()) fail(Error::BadFileName);
    name = dos::checked_name(s.parts.back());
    resolved = walk_dirs(s, s.parts.size() - 1, false);
  }
  auto found = find_entry(*dir, name, true, must_exist);
  return join_host(*dir, found ? *found : text::lower(name));
}

std::string FileSystem::parent_dir(const std::string& dos) {
  Split s = split(dos);
  return walk_dirs(s, s.parts.empty() ? 0 : s.parts.size() - 1, false);
}

std::string FileSystem::argument_path(const std::string& dos) {
  Split s = split(dos);
  if (s.parts.empty()) return s.base;
  std::string dir = walk_dirs(s, s.parts.size() - 1, true);
  const std::string& last = s.parts.back();
  if (dos::has_wildcard(last)) return join_host(dir, last);
  auto found = last == "." || last == ".." ? std::optional<std::string>(last)
                                           : find_entry(dir, last, false, false);
  return join_host(dir, found ? *found : text::lower(last));
}

void FileSystem::change_dir(const std::string& dos) {
  dos_dirs_.clear();  // a text without its drive or root starts from the current directory
  Split s = split(dos);
  std::string dir = walk_dirs(s, s.parts.size(), false);
  char drive = s.drive.value_or(current_drive_);
  if (drive != current_drive_) {
    if (::access(dir.c_str(), X_OK) != 0) fail_host(errno, Error::PathNotFound);
    drive_cwd_[drive] = dir;
    return;
  }
  if (::chdir(dir.c_str()) != 0) fail_host(errno, Error::PathNotFound);
  cwd_ = dir;
}

std::vector<DirEntry> FileSystem::list(const std::string& dos_pattern) {
  std::vector<DirEntry> found;
  list_each(dos_pattern, [&](const DirEntry& e) { found.push_back(e); });
  return found;
}

void FileSystem::list_each(const std::string& dos_pattern, const std::function<void(const DirEntry&)>& each) {
  list_each_in(dos_pattern, [&](const DirEntry& e, int, const std::string&) { each(e); });
}

void FileSystem::list_each_in(const std::string& dos_pattern, const EachInDir& each) {
  std::string dir, pattern;
  try {
    Split s = split(dos_pattern);
    if (s.parts.empty()) return;
    pattern = s.parts.back();
    dir = walk_dirs(s, s.parts.size() - 1, false);
  } catch (const BasicError&) {
    return;  // a missing directory lists nothing, as find-first reports no entry
  }
  auto add = [&](const std::string& n, int dir_fd) {
    std::string host = join_host(dir, n);
    // one look at each entry, relative to the directory listed
    auto st = dir_fd == AT_FDCWD ? listed_plain_file(host) : listed_plain_file(n, dir_fd);
    if (!st) return;
    each({text::upper(n), host, st->st_mtime, (st->st_mode & 0222) == 0,
          {static_cast<uint64_t>(st->st_dev), static_cast<uint64_t>(st->st_ino), true}},
         dir_fd, dir_fd == AT_FDCWD ? host : n);
  };
  if (!dos::has_wildcard(pattern)) {
    // One name: the index has it, without reading the whole directory again.
    for (const auto& n : entries(dir, false).all(name_of_fields(pattern)))
      if (dos::visible_name(n) && dos::matches(pattern, n)) add(n, AT_FDCWD);
    return;
  }
  DirHandle d = open_listed_dir(dir);
  if (!d) return;
  int dir_fd = ::dirfd(d.get());
  while (dirent* e = next_listed_entry(d.get())) {
    std::string n = e->d_name;
    if (n.empty() || n[0] == '.' || !dos::visible_name(n) || !dos::matches(pattern, n)) continue;
    add(n, dir_fd);
  }
}

}  // namespace tarvo

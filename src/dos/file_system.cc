// Path resolution: drive mapping, 8.3 names, host spelling, and the directory cache.
#include "dos/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "dos/dos_name.h"
#include "basic/error.h"
#include "host/clock.h"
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
void read_listed_dir(FileIo& io, const HostPath& dir, const FileIo::EachEntry& each) {
  bool opened = false;
  int r = io.read_dir(dir, [&](std::string_view name, int dir_fd, FileIo::EntryKind kind) {
    opened = true;
    each(name, dir_fd, kind);
  });
  if (r != 0 && !(errno == ENOENT && !opened)) fail_host(errno, opened ? Error::FileNotFound : Error::PathNotFound);
}

// A name a listing of the pattern gives: a visible DOS name matching it.
bool listed_name(const std::string& name, const std::string& pattern) {
  return !name.empty() && name[0] != '.' && dos::visible_name(name) && dos::matches(pattern, name);
}

// A listed entry that is a plain file; one that has gone meanwhile (or a link to nothing)
// is none, any other failure to look at it is an error. dir_fd: the directory the name
// stands in, AT_FDCWD for a full path.
std::optional<struct stat> listed_plain_file(FileIo& io, const std::string& name, int dir_fd) {
  struct stat st;
  if (io.fstatat(dir_fd, name, st) != 0) {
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

FileSystem::FileSystem(FileIo& io, const Environment& env) : io_(io), env_(env), watch_(io) {
  cwd_ = env.current_dir();
  size_t best = 0;
  bool found = false;
  for (char d = 'A'; d <= 'Z'; ++d) {
    if (auto v = env.variable(std::string("TARVO_DRIVE_") + d)) {
      std::string root = without_trailing_slash(*v);
      if (root[0] != '/') root = (cwd_ / root).str();
      mapped_[d] = HostPath(root);
      if (holds(root, cwd_.str()) && (!found || root.size() > best)) {
        best = root.size();
        current_drive_ = d;
        found = true;
      }
    }
  }
}

HostPath FileSystem::drive_root(char drive) {
  auto it = mapped_.find(drive);
  if (it == mapped_.end()) return HostPath("/");
  if (drives_checked_.count(drive) == 0) {  // once a run: the drives stay where they are
    if (!is_directory(io_, it->second)) fail(Error::DeviceUnavailable);
    drives_checked_.insert(drive);
  }
  return it->second;
}

FileSystem::Split FileSystem::split(const DosPath& dos) {
  Split s;
  std::string rest = dos.text();
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    s.drive = text::upper(rest.substr(0, 1))[0];
    rest = rest.substr(2);
  }
  bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  if (s.drive) {
    HostPath root = drive_root(*s.drive);
    if (absolute) {
      s.base = root;
    } else if (*s.drive == current_drive_) {
      s.base = cwd_;
    } else {
      auto it = drive_cwd_.find(*s.drive);
      s.base = it != drive_cwd_.end() ? it->second : root;
    }
  } else {
    s.base = absolute ? HostPath("/") : cwd_;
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

DirStamp stamp_of(FileIo& io, const HostPath& dir) {
  struct stat st;
  if (io.stat(dir, st) != 0) return {};
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          nanoseconds(st.st_ctim), nanoseconds(st.st_mtim)};
}

}  // namespace

void FileSystem::take_notices() {
  own_changes_ = 0;
  if (watched_.empty()) return;
  bool complete = watch_.take([&](const DirWatch::Notice& n) {
    auto it = watched_.find(n.wd);
    if (it == watched_.end()) return;  // the watch of a listing let go
    for (const std::string& dir : it->second) {
      Listing& listing = cache_.at(dir);
      if (n.change == DirWatch::Change::Added)
        listing.names.add(n.name);
      else if (n.change == DirWatch::Change::Removed)
        listing.names.remove(n.name);
      else
        listing.wd = -1;
    }
    if (n.change == DirWatch::Change::Lost) watched_.erase(it);
  });
  if (!complete) {
    // Notices were lost: no index is known to be current, each is held to its stamp.
    for (auto& [wd, dirs] : watched_)
      for (const std::string& dir : dirs) cache_.at(dir).wd = -1;
    watched_.clear();
  }
}

void FileSystem::unwatched(const std::string& dir, Listing& listing) {
  if (listing.wd < 0) return;
  auto it = watched_.find(listing.wd);
  if (it != watched_.end()) {
    std::erase(it->second, dir);
    if (it->second.empty()) {
      watched_.erase(it);
      watch_.unwatch(listing.wd);
    }
  }
  listing.wd = -1;
}

const NameIndex& FileSystem::entries(const HostPath& dir, bool check) {
  auto it = cache_.find(dir.str());
  bool watch_it = false;
  if (it != cache_.end()) {
    Listing& known = it->second;
    if (known.checked == commands_ && !check) return known.names;
    take_notices();
    DirStamp now = stamp_of(io_, dir);
    // The notices kept a watched directory's names current, as long as the path still
    // names that directory; the stamp's times say nothing then.
    bool current = known.wd >= 0 ? now.inode != 0 && now.device == known.stamp.device && now.inode == known.stamp.inode
                                 : still_current(known.stamp, now, known.read_second);
    if (current) {
      known.checked = commands_;
      return known.names;
    }
    // A directory of more than a few names that a program changed is watched from now on
    // (the parts and decoded files under the decoder): read again after every command it
    // would make the section quadratic. The others are read again: a run that takes no
    // watch does not wait for the host to let its queue go when it ends, about 10 ms.
    watch_it = known.wd >= 0 || known.names.size() > kKeptListingNames;
    unwatched(it->first, known);
  }
  Listing listing;
  listing.checked = commands_;
  // Watched before it is read: a name made or taken away meanwhile is in the queue.
  listing.wd = watch_it ? watch_.watch(dir) : -1;
  listing.stamp = stamp_of(io_, dir);
  listing.read_second = env_.file_clock_second();
  // A directory gone or shut to the job has no names to give; one whose reading broke off
  // has names unread, and an index short of them would take a file there for absent.
  if (io_.read_dir(dir, [&](std::string_view n, int, FileIo::EntryKind) { listing.names.add(n); }) != 0 &&
      errno != ENOENT && errno != ENOTDIR && errno != EACCES) {
    int error = errno;
    if (listing.wd >= 0 && !watched_.count(listing.wd)) watch_.unwatch(listing.wd);
    fail_host(error);
  }
  Listing& kept = cache_[dir.str()] = std::move(listing);
  if (kept.wd >= 0) {
    std::vector<std::string>& dirs = watched_[kept.wd];
    if (std::find(dirs.begin(), dirs.end(), dir.str()) == dirs.end()) dirs.push_back(dir.str());
  }
  return kept.names;
}

std::optional<std::string> FileSystem::find_entry(const HostPath& dir, const std::string& name,
                                                  bool dos_names_only, bool refresh_on_miss) {
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && !refresh_on_miss) break;
    auto found = entries(dir, pass == 1).find(name);
    // names differing only in case are all valid 8.3 names or none is
    if (found && (!dos_names_only || dos::visible_name(*found))) return found;
  }
  return std::nullopt;
}

void FileSystem::created(const HostPath& path) {
  auto it = cache_.find(path.dir().str());
  if (it != cache_.end()) it->second.names.add(path.name());
  if (++own_changes_ >= kOwnChangesBeforeTaking) take_notices();
}

void FileSystem::removed(const HostPath& path) {
  auto it = cache_.find(path.dir().str());
  if (it != cache_.end()) it->second.names.remove(path.name());
  if (++own_changes_ >= kOwnChangesBeforeTaking) take_notices();
}

void FileSystem::drop_listings() {
  // A directory of a few names (the job's own, the drive's root) is kept: the sections
  // after the scan look names up in it again, and reading it again was most of what
  // their lookups cost.
  take_notices();
  std::unordered_map<std::string, Listing> kept;
  for (auto& [dir, listing] : cache_) {
    if (listing.names.size() <= kKeptListingNames)
      kept.emplace(dir, std::move(listing));
    else
      unwatched(dir, listing);
  }
  cache_.swap(kept);
}

void FileSystem::after_command() {
  ++commands_;
  dirs_.clear();
  dos_dirs_.clear();
}

// Resolves the first count components as directories that must exist (76 otherwise);
// lenient: missing ones are taken in lower case instead.
HostPath FileSystem::walk_dirs(const Split& s, size_t count, bool lenient) {
  HostPath dir = s.base;
  for (size_t i = 0; i < count; ++i) {
    const std::string& part = s.parts[i];
    if (part == ".") continue;
    if (part == "..") {
      dir = dir.dir();
      continue;
    }
    std::string key = dir.str() + '\0' + part;
    if (auto known = dirs_.find(key); known != dirs_.end()) {
      dir = known->second;
      continue;
    }
    // The exact spelling first: above the directories the job may list (it confines
    // itself to them) a path is only walked, never read.
    struct stat exact;
    std::optional<std::string> found;
    if (io_.stat(dir / part, exact) == 0 && S_ISDIR(exact.st_mode))
      found = part;
    else
      found = find_entry(dir, part, false, true);
    HostPath next = dir / (found ? *found : text::lower(part));
    if (!lenient) {
      struct stat st;
      if (io_.stat(next, st) != 0) fail_host(errno, Error::PathNotFound);
      if (!S_ISDIR(st.st_mode)) fail(Error::PathNotFound);
      dirs_[key] = next;
    }
    dir = next;
  }
  return dir;
}

HostPath FileSystem::file_path(const DosPath& dos, bool must_exist) {
  if (dos.empty()) fail(Error::BadFileNameOrNumber);
  // A run opens thousands of files in a dozen directories: the directory text, up to the
  // name, is resolved once.
  const std::string& text = dos.text();
  size_t cut = std::string::npos;  // the last \ or /: two fast searches, not one slow one
  for (char separator : {'\\', '/'}) {
    size_t from = cut == std::string::npos ? 0 : cut + 1;
    if (const void* at = ::memrchr(text.data() + from, separator, text.size() - from))
      cut = static_cast<size_t>(static_cast<const char*>(at) - text.data());
  }
  if (cut == std::string::npos && text.size() >= 2 && text[1] == ':') cut = 1;
  size_t name_at = cut == std::string::npos ? 0 : cut + 1;
  std::string_view dir_text = std::string_view(text).substr(0, name_at);
  HostPath resolved;
  const HostPath* dir = &resolved;
  std::string name;
  if (name_at < text.size()) {
    if (auto known = dos_dirs_.find(dir_text); known != dos_dirs_.end()) {
      name = dos::checked_name(std::string_view(text).substr(name_at));
      dir = &known->second;  // the entries stay as long as this call
    } else {
      Split s = split(DosPath(std::string(dir_text)));
      name = dos::checked_name(std::string_view(text).substr(name_at));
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
  return *dir / (found ? *found : text::lower(name));
}

HostPath FileSystem::parent_dir(const DosPath& dos) {
  Split s = split(dos);
  return walk_dirs(s, s.parts.empty() ? 0 : s.parts.size() - 1, false);
}

HostPath FileSystem::argument_path(const DosPath& dos) {
  Split s = split(dos);
  if (s.parts.empty()) return s.base;
  HostPath dir = walk_dirs(s, s.parts.size() - 1, true);
  const std::string& last = s.parts.back();
  if (dos::has_wildcard(last)) return dir / last;
  auto found = last == "." || last == ".." ? std::optional<std::string>(last)
                                           : find_entry(dir, last, false, false);
  return dir / (found ? *found : text::lower(last));
}

void FileSystem::within(const DosPath& dos_dir, const std::function<void()>& action) {
  Split s = split(dos_dir);
  HostPath dir = walk_dirs(s, s.parts.size(), false);
  const HostPath cwd = cwd_;
  const char drive = current_drive_;
  const std::map<char, HostPath> drive_cwd = drive_cwd_;
  if (io_.chdir(dir) != 0) fail_host(errno, Error::PathNotFound);
  char into = s.drive.value_or(current_drive_);
  if (into != current_drive_) {
    drive_cwd_[current_drive_] = cwd_;
    current_drive_ = into;
  }
  cwd_ = dir;
  dos_dirs_.clear();  // a text without its drive or root starts from the current directory
  auto back = [&] {
    dos_dirs_.clear();
    cwd_ = cwd;
    current_drive_ = drive;
    drive_cwd_ = drive_cwd;
    if (io_.chdir(cwd) != 0) fail_host(errno, Error::PathNotFound);
  };
  try {
    action();
  } catch (...) {
    try {
      back();
    } catch (const BasicError&) {
      // the action's failure is the one the run reports
    }
    throw;
  }
  back();
}

std::vector<DirEntry> FileSystem::list(const DosPath& dos_pattern) {
  std::vector<DirEntry> found;
  list_each(dos_pattern, [&](const DirEntry& e) { found.push_back(e); });
  return found;
}

void FileSystem::list_each(const DosPath& dos_pattern, const std::function<void(const DirEntry&)>& each) {
  list_each_in(dos_pattern, [&](const DirEntry& e, int, const std::string&) { each(e); });
}

std::optional<std::pair<HostPath, std::string>> FileSystem::listed_dir(const DosPath& dos_pattern) {
  try {
    Split s = split(dos_pattern);
    if (s.parts.empty()) return std::nullopt;
    return std::pair(walk_dirs(s, s.parts.size() - 1, false), s.parts.back());
  } catch (const BasicError& e) {
    // A missing directory lists nothing, as find-first reports no entry; a disk that
    // cannot be read is no empty directory.
    if (e.error() != Error::PathNotFound && e.error() != Error::FileNotFound) throw;
    return std::nullopt;
  }
}

void FileSystem::list_paths(const DosPath& dos_pattern, const std::function<void(const HostPath&)>& each) {
  auto listed = listed_dir(dos_pattern);
  if (!listed) return;
  const HostPath& dir = listed->first;
  const std::string& pattern = listed->second;
  if (!dos::has_wildcard(pattern)) {
    list_each(dos_pattern, [&](const DirEntry& e) { each(e.host); });
    return;
  }
  read_listed_dir(io_, dir, [&](std::string_view name, int dir_fd, FileIo::EntryKind kind) {
    std::string n(name);
    if (!listed_name(n, pattern)) return;
    if (kind == FileIo::EntryKind::Other) return;
    // a link counts by what it leads to, as a look at the name itself finds it
    if (kind != FileIo::EntryKind::Regular && !listed_plain_file(io_, n, dir_fd)) return;
    each(dir / n);
  });
}

void FileSystem::list_each_in(const DosPath& dos_pattern, const EachInDir& each) {
  auto listed = listed_dir(dos_pattern);
  if (!listed) return;
  const HostPath& dir = listed->first;
  const std::string& pattern = listed->second;
  auto add = [&](const std::string& n, int dir_fd) {
    HostPath host = dir / n;
    // one look at each entry, relative to the directory listed
    auto st = listed_plain_file(io_, dir_fd == AT_FDCWD ? host.str() : n, dir_fd);
    if (!st) return;
    each({text::upper(n), host, st->st_mtime, (st->st_mode & 0222) == 0,
          {static_cast<uint64_t>(st->st_dev), static_cast<uint64_t>(st->st_ino), true}},
         dir_fd, dir_fd == AT_FDCWD ? host.str() : n);
  };
  if (!dos::has_wildcard(pattern)) {
    // One name: the index has it, without reading the whole directory again.
    for (const auto& n : entries(dir, false).all(name_of_fields(pattern)))
      if (dos::visible_name(n) && dos::matches(pattern, n)) add(n, AT_FDCWD);
    return;
  }
  read_listed_dir(io_, dir, [&](std::string_view name, int dir_fd, FileIo::EntryKind) {
    std::string n(name);
    if (!listed_name(n, pattern)) return;
    add(n, dir_fd);
  });
}

std::vector<ListedFile> list_files(FileSystem& fs, const DosPath& pattern) {
  std::vector<ListedFile> listed;
  fs.list_each(pattern, [&](const DirEntry& e) { listed.push_back({e.name, date_of(e.changed)}); });
  return listed;
}

}  // namespace tarvo

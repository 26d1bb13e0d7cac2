// The recording host: the real calls, each noted first and failed when a test says so.
#include "support/recording_io.h"

#include <cerrno>

namespace tarvo::testing {

// The nth matching call from now on fails, once. path_part may be any part of the path, and an
// empty one matches every call of that kind.
void RecordingFileIo::fail(IoCall call, int error, int nth, std::string path_part) {
  faults_.push_back({call, error, nth, std::move(path_part)});
}

// A countdown of 0 marks a fault that is never used up.
void RecordingFileIo::fail_always(IoCall call, int error, std::string path_part) {
  faults_.push_back({call, error, 0, std::move(path_part)});
}

// Counts write() and pwrite() together, whatever the file; 1 means the next one.
void RecordingFileIo::write_short(int nth) { short_countdown_ = nth; }

// The records come in the order of the calls, including those that were made to fail.
std::vector<IoRecord> RecordingFileIo::only(std::initializer_list<IoCall> kinds,
                                            const std::string& path_part) const {
  std::vector<IoRecord> found;
  for (const auto& r : calls)
    for (IoCall k : kinds)
      if (r.call == k && r.path.find(path_part) != std::string::npos) found.push_back(r);
  return found;
}

int RecordingFileIo::count(IoCall call, const std::string& path_part) const {
  return static_cast<int>(only({call}, path_part).size());
}

// Each override asks this before it touches the host. The call is recorded in any case, and true
// means that errno is set and the real call must be left out.
bool RecordingFileIo::failing(IoCall call, const std::string& path) {
  calls.push_back({call, path});
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (it->call != call || path.find(it->path_part) == std::string::npos) continue;
    int error = it->error;
    if (it->countdown != 0) {
      // With nth 2, the first matching call brings the countdown to 1 and passes on to later
      // faults, and the second brings it to 0 and fails. A fault that fires ends the search, so
      // those after it do not count that call.
      if (--it->countdown != 0) continue;
      // The erased fault is gone after this line, which is why its error was copied before.
      faults_.erase(it);
    }
    errno = error;
    return true;
  }
  return false;
}

// A descriptor that was not opened through this object has an empty path, so only faults with an
// empty path_part match it.
std::string RecordingFileIo::path_of(int fd) const {
  auto it = open_.find(fd);
  return it == open_.end() ? std::string() : it->second;
}

int RecordingFileIo::open(const HostPath& path, int flags, mode_t mode) {
  if (failing(IoCall::Open, path.str())) return -1;
  int fd = PosixFileIo::open(path, flags, mode);
  // Calls that get only a descriptor find their path through this entry. The system reuses
  // numbers, so a new open overwrites what was there.
  if (fd >= 0) open_[fd] = path.str();
  return fd;
}

int RecordingFileIo::close(int fd) {
  // The path is fetched before the entry is erased, because the fault check still needs it.
  std::string path = path_of(fd);
  open_.erase(fd);
  if (failing(IoCall::Close, path)) {
    // The real close may change errno, and the caller must see the error the test asked for.
    int error = errno;
    PosixFileIo::close(fd);  // a failed close still gives the descriptor up
    errno = error;
    return -1;
  }
  return PosixFileIo::close(fd);
}

ssize_t RecordingFileIo::read(int fd, char* out, size_t size) {
  return failing(IoCall::Read, path_of(fd)) ? -1 : PosixFileIo::read(fd, out, size);
}
ssize_t RecordingFileIo::pread(int fd, char* out, size_t size, off_t at) {
  return failing(IoCall::Read, path_of(fd)) ? -1 : PosixFileIo::pread(fd, out, size, at);
}
ssize_t RecordingFileIo::write(int fd, const char* bytes, size_t size) {
  if (failing(IoCall::Write, path_of(fd))) return -1;
  // Half of the bytes are really written and the smaller count is returned: 7 become 3. A single
  // byte goes out whole, since half of it would be a write of nothing. Writes that failed above do
  // not count.
  if (short_countdown_ > 0 && --short_countdown_ == 0 && size > 1) size /= 2;
  return PosixFileIo::write(fd, bytes, size);
}
ssize_t RecordingFileIo::pwrite(int fd, const char* bytes, size_t size, off_t at) {
  if (failing(IoCall::Write, path_of(fd))) return -1;
  if (short_countdown_ > 0 && --short_countdown_ == 0 && size > 1) size /= 2;
  return PosixFileIo::pwrite(fd, bytes, size, at);
}
off_t RecordingFileIo::lseek(int fd, off_t offset, int whence) {
  return failing(IoCall::Seek, path_of(fd)) ? -1 : PosixFileIo::lseek(fd, offset, whence);
}
int RecordingFileIo::ftruncate(int fd, off_t length) {
  return failing(IoCall::Truncate, path_of(fd)) ? -1 : PosixFileIo::ftruncate(fd, length);
}
int RecordingFileIo::fsync(int fd) { return failing(IoCall::Fsync, path_of(fd)) ? -1 : PosixFileIo::fsync(fd); }
int RecordingFileIo::syncfs(int fd) { return failing(IoCall::Syncfs, path_of(fd)) ? -1 : PosixFileIo::syncfs(fd); }
int RecordingFileIo::start_writeback(int fd, off_t at, off_t count) {
  return failing(IoCall::Writeback, path_of(fd)) ? -1 : PosixFileIo::start_writeback(fd, at, count);
}
int RecordingFileIo::fchmod(int fd, mode_t mode) {
  return failing(IoCall::Chmod, path_of(fd)) ? -1 : PosixFileIo::fchmod(fd, mode);
}
int RecordingFileIo::futimens(int fd, time_t seconds) {
  return failing(IoCall::Utimens, path_of(fd)) ? -1 : PosixFileIo::futimens(fd, seconds);
}
int RecordingFileIo::fstat(int fd, struct stat& st) {
  return failing(IoCall::Fstat, path_of(fd)) ? -1 : PosixFileIo::fstat(fd, st);
}
int RecordingFileIo::fcntl(int fd, int command, int argument) {
  return failing(IoCall::Fcntl, path_of(fd)) ? -1 : PosixFileIo::fcntl(fd, command, argument);
}
int RecordingFileIo::stat(const HostPath& path, struct stat& st) {
  return failing(IoCall::Stat, path.str()) ? -1 : PosixFileIo::stat(path, st);
}
int RecordingFileIo::lstat(const HostPath& path, struct stat& st) {
  return failing(IoCall::Lstat, path.str()) ? -1 : PosixFileIo::lstat(path, st);
}
int RecordingFileIo::access(const HostPath& path, int mode) {
  return failing(IoCall::Access, path.str()) ? -1 : PosixFileIo::access(path, mode);
}
// Recorded and matched under the new name; the old one does not appear in calls.
int RecordingFileIo::rename(const HostPath& from, const HostPath& to) {
  return failing(IoCall::Rename, to.str()) ? -1 : PosixFileIo::rename(from, to);
}
int RecordingFileIo::unlink(const HostPath& path) {
  return failing(IoCall::Unlink, path.str()) ? -1 : PosixFileIo::unlink(path);
}
int RecordingFileIo::mkdir(const HostPath& path, mode_t mode) {
  return failing(IoCall::Mkdir, path.str()) ? -1 : PosixFileIo::mkdir(path, mode);
}
int RecordingFileIo::chdir(const HostPath& path) {
  return failing(IoCall::Chdir, path.str()) ? -1 : PosixFileIo::chdir(path);
}
// Matched by the name the file is to get, not by the path the descriptor was opened under.
int RecordingFileIo::link_fd(int fd, const HostPath& to) {
  return failing(IoCall::Link, to.str()) ? -1 : PosixFileIo::link_fd(fd, to);
}
int RecordingFileIo::read_dir(const HostPath& path, const EachEntry& each) {
  if (failing(IoCall::ReadDir, path.str())) return -1;
  return PosixFileIo::read_dir(path, [&](std::string_view name, int dir_fd, EntryKind kind) {
    // Entered before the callback runs, so that fstatat() and unlinkat() on this descriptor inside
    // it can be traced to a full path.
    open_[dir_fd] = path.str();
    each(name, dir_fd, kind);
  });
}

// With an unknown directory descriptor the bare name is all there is to match.
std::string RecordingFileIo::path_in(int dir_fd, const std::string& name) const {
  std::string dir = path_of(dir_fd);
  return dir.empty() ? name : dir + "/" + name;
}

// Shares its kind with stat(), as unlinkat() does with unlink(), so one fault covers both ways to
// reach a file.
int RecordingFileIo::fstatat(int dir_fd, const std::string& name, struct stat& st) {
  return failing(IoCall::Stat, path_in(dir_fd, name)) ? -1 : PosixFileIo::fstatat(dir_fd, name, st);
}
int RecordingFileIo::unlinkat(int dir_fd, const std::string& name) {
  return failing(IoCall::Unlink, path_in(dir_fd, name)) ? -1 : PosixFileIo::unlinkat(dir_fd, name);
}

int RecordingFileIo::watch_queue() {
  if (failing(IoCall::WatchQueue, "inotify")) return -1;
  int fd = PosixFileIo::watch_queue();
  // The queue has no path of its own. Under this name a test can make its reads or its close fail
  // as well.
  if (fd >= 0) open_[fd] = "inotify";
  return fd;
}
// Matched by the watched directory, not by the queue's name.
int RecordingFileIo::watch_dir(int queue_fd, const HostPath& dir, uint32_t mask) {
  return failing(IoCall::Watch, dir.str()) ? -1 : PosixFileIo::watch_dir(queue_fd, dir, mask);
}

}  // namespace tarvo::testing

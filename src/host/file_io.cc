// The host's own file calls.
#include "host/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "host/handles.h"

namespace tarvo {

// Like most calls here, this hands back the system call's result and leaves errno as set. Nothing
// is retried: an interrupted call or a short count reaches the caller, as DirWatch::take expects
// when it tests for EINTR.
int PosixFileIo::open(const HostPath& path, int flags, mode_t mode) { return ::open(path.c_str(), flags, mode); }
int PosixFileIo::close(int fd) { return ::close(fd); }
ssize_t PosixFileIo::read(int fd, char* out, size_t size) { return ::read(fd, out, size); }
ssize_t PosixFileIo::pread(int fd, char* out, size_t size, off_t at) { return ::pread(fd, out, size, at); }
ssize_t PosixFileIo::write(int fd, const char* bytes, size_t size) { return ::write(fd, bytes, size); }
ssize_t PosixFileIo::pwrite(int fd, const char* bytes, size_t size, off_t at) {
  return ::pwrite(fd, bytes, size, at);
}
off_t PosixFileIo::lseek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int PosixFileIo::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int PosixFileIo::fsync(int fd) { return ::fsync(fd); }
int PosixFileIo::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int PosixFileIo::futimens(int fd, time_t seconds) {
  // Access and modification time both get the same whole second, with no nanoseconds.
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  return ::futimens(fd, times);
}
int PosixFileIo::syncfs(int fd) { return ::syncfs(fd); }
int PosixFileIo::start_writeback(int fd, off_t at, off_t count) {
  // This flag starts writing out the range's dirty pages without waiting for them to finish, and
  // file metadata is not covered, so it is no substitute for fsync.
  return ::sync_file_range(fd, at, count, SYNC_FILE_RANGE_WRITE);
}
int PosixFileIo::fstat(int fd, struct stat& st) { return ::fstat(fd, &st); }
int PosixFileIo::fcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
int PosixFileIo::stat(const HostPath& path, struct stat& st) { return ::stat(path.c_str(), &st); }
// Unlike stat above, this describes a symbolic link itself, not its target.
int PosixFileIo::lstat(const HostPath& path, struct stat& st) { return ::lstat(path.c_str(), &st); }
int PosixFileIo::access(const HostPath& path, int mode) { return ::access(path.c_str(), mode); }
int PosixFileIo::rename(const HostPath& from, const HostPath& to) {
  return ::rename(from.c_str(), to.c_str());
}
int PosixFileIo::unlink(const HostPath& path) { return ::unlink(path.c_str()); }
int PosixFileIo::mkdir(const HostPath& path, mode_t mode) { return ::mkdir(path.c_str(), mode); }
int PosixFileIo::chdir(const HostPath& path) { return ::chdir(path.c_str()); }

int PosixFileIo::link_fd(int fd, const HostPath& to) {
  // The /proc entry is a link to the open file, and AT_SYMLINK_FOLLOW makes the new name refer to
  // that file rather than to the entry. An existing target fails with EEXIST, where rename would
  // replace it.
  std::string held = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, held.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW);
}

int PosixFileIo::read_dir(const HostPath& path, const EachEntry& each) {
  DirHandle dir(::opendir(path.c_str()));
  if (!dir) return -1;
  int dir_fd = ::dirfd(dir.get());
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared on every round because the callback may have changed it.
    errno = 0;
    dirent* e = ::readdir(dir.get());
    if (!e) return errno == 0 ? 0 : -1;
    std::string_view name = e->d_name;
    // The type comes with the entry and saves a stat. Some file systems leave it unknown, which is
    // passed on as such; a directory counts as Other.
    EntryKind kind = e->d_type == DT_REG ? EntryKind::Regular
                     : e->d_type == DT_LNK ? EntryKind::Link
                     : e->d_type == DT_UNKNOWN ? EntryKind::Unknown
                                               : EntryKind::Other;
    // The name points into the entry, which the next readdir may overwrite, so a callback that
    // keeps it must copy it. The descriptor belongs to the directory stream and must not be closed
    // by the callback.
    if (name != "." && name != "..") each(name, dir_fd, kind);
  }
}

int PosixFileIo::fstatat(int dir_fd, const std::string& name, struct stat& st) {
  // With no flags a symbolic link is followed, so a dangling one fails with ENOENT.
  return ::fstatat(dir_fd, name.c_str(), &st, 0);
}
int PosixFileIo::unlinkat(int dir_fd, const std::string& name) { return ::unlinkat(dir_fd, name.c_str(), 0); }

// DirWatch::take reads until EAGAIN, so a blocking queue would hang it once empty. Close-on-exec
// keeps the queue out of started programs.
int PosixFileIo::watch_queue() { return ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }
int PosixFileIo::watch_dir(int queue_fd, const HostPath& dir, uint32_t mask) {
  return ::inotify_add_watch(queue_fd, dir.c_str(), mask);
}
// The kernel answers a removed watch with an IN_IGNORED notice, which DirWatch::take reports as
// Lost.
int PosixFileIo::unwatch_dir(int queue_fd, int wd) { return ::inotify_rm_watch(queue_fd, wd); }

FileIo& host_file_io() {
  static PosixFileIo io;
  return io;
}

}  // namespace tarvo

// The one door of the job's file I/O: every open, read, write, sync, rename, unlink, mkdir,
// stat and directory read goes through a FileIo, so a test can put a host of its own in
// its place (one that fails any call, or records their order).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/handles.h"
#include "host/host_path.h"

namespace tarvo {

// Each call is the POSIX call of that name: -1 (or a negative count) with errno set on a
// failure; interruptions are the caller's to retry, as with POSIX.
class FileIo {
 public:
  virtual ~FileIo() = default;

  virtual int open(const HostPath& path, int flags, mode_t mode = 0666) = 0;
  virtual int close(int fd) = 0;
  virtual ssize_t read(int fd, char* out, size_t size) = 0;
  virtual ssize_t pread(int fd, char* out, size_t size, off_t at) = 0;
  virtual ssize_t write(int fd, const char* bytes, size_t size) = 0;
  virtual ssize_t pwrite(int fd, const char* bytes, size_t size, off_t at) = 0;
  virtual off_t lseek(int fd, off_t offset, int whence) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  virtual int fsync(int fd) = 0;
  // Everything written to the file system holding fd reaches its disk.
  virtual int syncfs(int fd) = 0;
  // The disk writes of count bytes of the file from offset at begin, not waited for
  // (sync_file_range with SYNC_FILE_RANGE_WRITE): no promise of durability, only less
  // for a later sync to wait for.
  virtual int start_writeback(int fd, off_t at, off_t count) = 0;
  virtual int fstat(int fd, struct stat& st) = 0;
  virtual int fcntl(int fd, int command, int argument) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  // Access and modification time both `seconds`.
  virtual int futimens(int fd, time_t seconds) = 0;

  virtual int stat(const HostPath& path, struct stat& st) = 0;
  virtual int lstat(const HostPath& path, struct stat& st) = 0;
  virtual int access(const HostPath& path, int mode) = 0;
  virtual int rename(const HostPath& from, const HostPath& to) = 0;
  virtual int unlink(const HostPath& path) = 0;
  virtual int mkdir(const HostPath& path, mode_t mode) = 0;
  virtual int chdir(const HostPath& path) = 0;
  // A hard link to the file held by fd (O_TMPFILE included) under a new name.
  virtual int link_fd(int fd, const HostPath& to) = 0;
  // Every entry's name but "." and "..", in the directory's order, with the open
  // directory for the calls relative to it: 0, or -1 with errno when the directory cannot
  // be opened or read through to its end. The kind is the directory's own word for the
  // entry, where the file system keeps one: a listing that needs only plain files then
  // looks at no entry but links and those of unknown kind.
  enum class EntryKind { Unknown, Regular, Link, Other };
  using EachEntry = std::function<void(std::string_view name, int dir_fd, EntryKind kind)>;
  virtual int read_dir(const HostPath& path, const EachEntry& each) = 0;
  // stat and unlink of a name in a directory read_dir holds open (AT_FDCWD: a full path).
  virtual int fstatat(int dir_fd, const std::string& name, struct stat& st) = 0;
  virtual int unlinkat(int dir_fd, const std::string& name) = 0;
  // inotify: a queue of notices (non-blocking, closed on exec), a watch on a directory
  // in it (inotify_add_watch's mask), and the end of one.
  virtual int watch_queue() = 0;
  virtual int watch_dir(int queue_fd, const HostPath& dir, uint32_t mask) = 0;
  virtual int unwatch_dir(int queue_fd, int wd) = 0;
};

// The host's own calls.
class PosixFileIo : public FileIo {
 public:
  int open(const HostPath& path, int flags, mode_t mode = 0666) override;
  int close(int fd) override;
  ssize_t read(int fd, char* out, size_t size) override;
  ssize_t pread(int fd, char* out, size_t size, off_t at) override;
  ssize_t write(int fd, const char* bytes, size_t size) override;
  ssize_t pwrite(int fd, const char* bytes, size_t size, off_t at) override;
  off_t lseek(int fd, off_t offset, int whence) override;
  int ftruncate(int fd, off_t length) override;
  int fsync(int fd) override;
  int syncfs(int fd) override;
  int start_writeback(int fd, off_t at, off_t count) override;
  int fstat(int fd, struct stat& st) override;
  int fcntl(int fd, int command, int argument) override;
  int fchmod(int fd, mode_t mode) override;
  int futimens(int fd, time_t seconds) override;
  int stat(const HostPath& path, struct stat& st) override;
  int lstat(const HostPath& path, struct stat& st) override;
  int access(const HostPath& path, int mode) override;
  int rename(const HostPath& from, const HostPath& to) override;
  int unlink(const HostPath& path) override;
  int mkdir(const HostPath& path, mode_t mode) override;
  int chdir(const HostPath& path) override;
  int link_fd(int fd, const HostPath& to) override;
  int read_dir(const HostPath& path, const EachEntry& each) override;
  int fstatat(int dir_fd, const std::string& name, struct stat& st) override;
  int unlinkat(int dir_fd, const std::string& name) override;
  int watch_queue() override;
  int watch_dir(int queue_fd, const HostPath& dir, uint32_t mask) override;
  int unwatch_dir(int queue_fd, int wd) override;
};

// The process's one host: what the job runs on unless a test hands it another.
FileIo& host_file_io();

// A descriptor of a FileIo that closes itself through it.
struct IoClose {
  FileIo* io = nullptr;
  int operator()(int fd) const { return io->close(fd); }
};

class IoFd : public OwnedFd<IoClose> {
 public:
  IoFd() = default;
  IoFd(FileIo& io, int fd) : OwnedFd(IoClose{&io}, fd) {}
};

}  // namespace tarvo

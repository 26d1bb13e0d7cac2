// A host for the job's file calls that records their order and fails any call on demand:
// the failure paths and the order of syncs and renames, tested without root.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/file_io.h"

namespace tarvo::testing {

enum class IoCall {
  Open, Close, Read, Write, Seek, Truncate, Fsync, Syncfs, Writeback, Fstat, Fcntl,
  Stat, Lstat, Access, Rename, Unlink, Mkdir, Chdir, Link, ReadDir, Chmod, Utimens,
  WatchQueue, Watch
};

struct IoRecord {
  IoCall call;
  std::string path;  // the file's path, for calls on a descriptor the path it was opened by
  bool operator==(const IoRecord&) const = default;
};

class RecordingFileIo : public PosixFileIo {
 public:
  // The nth call of that kind from now on (on a path holding `path_part`, when given)
  // fails with the errno and does nothing; pread counts as a read, pwrite as a write.
  void fail(IoCall call, int error, int nth = 1, std::string path_part = "");
  // Every call from now on fails.
  void fail_always(IoCall call, int error, std::string path_part = "");
  // The nth write from now on takes only the first half of its bytes, as a disk does
  // that fills up in the middle of a write.
  void write_short(int nth = 1);

  std::vector<IoRecord> calls;
  // The calls of the kinds given, in order, on paths holding path_part.
  std::vector<IoRecord> only(std::initializer_list<IoCall> kinds, const std::string& path_part = "") const;
  int count(IoCall call, const std::string& path_part = "") const;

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
  int fchmod(int fd, mode_t mode) override;
  int futimens(int fd, time_t seconds) override;
  int fstat(int fd, struct stat& st) override;
  int fcntl(int fd, int command, int argument) override;
  int stat(const HostPath& path, struct stat& st) override;
  int lstat(const HostPath& path, struct stat& st) override;
  int access(const HostPath& path, int mode) override;
  int rename(const HostPath& from, const HostPath& to) override;
  int unlink(const HostPath& path) override;
  int mkdir(const HostPath& path, mode_t mode) override;
  int chdir(const HostPath& path) override;
  int link_fd(int fd, const HostPath& to) override;
  // A name in a directory being read counts as a stat and an unlink of its full path.
  int read_dir(const HostPath& path, const EachEntry& each) override;
  int fstatat(int dir_fd, const std::string& name, struct stat& st) override;
  int unlinkat(int dir_fd, const std::string& name) override;
  // The queue counts as a file "inotify" (its reads too), a watch as a call on its directory.
  int watch_queue() override;
  int watch_dir(int queue_fd, const HostPath& dir, uint32_t mask) override;

 private:
  struct Fault {
    IoCall call;
    int error;
    int countdown;  // calls to go; 0: every call
    std::string path_part;
  };
  // Records the call; true when it is to fail (errno set).
  bool failing(IoCall call, const std::string& path);
  std::string path_of(int fd) const;
  std::string path_in(int dir_fd, const std::string& name) const;
  std::vector<Fault> faults_;
  int short_countdown_ = 0;
  std::map<int, std::string> open_;
};

}  // namespace tarvo::testing

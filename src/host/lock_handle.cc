// Lock files created whole under a hold, and held again by whoever takes one over.
#include "host/lock_handle.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "basic/error.h"
#include "host/host_error.h"
#include "host/host_io.h"

namespace tarvo {

namespace {

bool take_hold(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    fail_host(errno);
  }
  return true;
}

}  // namespace

long own_process_id() { return static_cast<long>(::getpid()); }

bool process_exists(long id) { return id > 0 && (::kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH); }

// Where the file system has no unnamed files, the file is created, held and then
// written: a reader in between sees an empty lock, which it only ever waits for.
std::optional<LockHandle> LockHandle::create(FileIo& io, const HostPath& path, const std::string& content) {
  IoFd unnamed(io, io.open(path.dir(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644));
  if (unnamed) {
    take_hold(unnamed.get());
    if (int e = write_all(io, unnamed.get(), content)) fail_host(e);
    if (io.link_fd(unnamed.get(), path) == 0) {
      LockHandle made(io, std::move(unnamed));
      made.content_ = content;
      return made;
    }
    if (errno == EEXIST) return std::nullopt;
    if (errno != ENOENT && errno != EPERM && errno != EOPNOTSUPP) fail_host(errno);
  } else if (errno == ENOENT || errno == ENOTDIR) {
    fail_host(errno, Error::PathNotFound);
  }
  IoFd fd(io, io.open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) {
    if (errno == EEXIST) return std::nullopt;
    fail_host(errno, Error::PathNotFound);
  }
  take_hold(fd.get());
  if (int e = write_all(io, fd.get(), content)) {
    io.unlink(path);
    fail_host(e);
  }
  LockHandle made(io, std::move(fd));
  made.content_ = content;
  return made;
}

std::optional<LockHandle> LockHandle::open_existing(FileIo& io, const HostPath& path) {
  IoFd fd(io, io.open(path, O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!fd && errno != ENOENT) fd = IoFd(io, io.open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return std::nullopt;
    return LockHandle(io, IoFd());  // there, but unreadable: a lock of another program
  }
  struct stat st;
  if (io.fstat(fd.get(), st) != 0 || !S_ISREG(st.st_mode)) return LockHandle(io, IoFd());
  LockHandle there(io, std::move(fd));
  there.read_content();
  return there;
}

void LockHandle::read_content() {
  content_.assign(64, '\0');
  ssize_t n = fd_ ? read_all_at(*io_, fd_.get(), content_, 0) : -1;
  content_.resize(n > 0 ? static_cast<size_t>(n) : 0);
}

bool LockHandle::hold() { return fd_ && take_hold(fd_.get()); }

bool LockHandle::still_at(const HostPath& path) {
  struct stat named, held;
  if (!fd_ || io_->lstat(path, named) != 0 || io_->fstat(fd_.get(), held) != 0) return false;
  if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) return false;
  read_content();
  return true;
}

// Written over the old bytes, never emptied first: a job killed in between would leave a
// lock that names no process, which nobody takes over.
void LockHandle::rewrite(const std::string& content) {
  if (int e = write_all_at(*io_, fd_.get(), content, 0)) fail_host(e);
  if (io_->ftruncate(fd_.get(), static_cast<off_t>(content.size())) != 0) fail_host(errno);
  content_ = content;
}

}  // namespace tarvo

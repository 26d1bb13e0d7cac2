// mail.lck created whole with the process id in it, and stale locks of jobs that are gone.
#include "host/mail_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "host/host_probe.h"
#include "host/host_error.h"
#include "host/host_io.h"
#include "host/lock_file.h"

namespace tarvo {

namespace {

std::string own_content() { return std::to_string(::getpid()) + "\n"; }

// The content, as far as a lock's content goes; empty when the file cannot be read.
std::string read_lock(FileIo& io, const std::string& path) {
  IoFd fd(io, io.open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return "";
  std::string content(64, '\0');
  ssize_t n = io.read(fd.get(), content.data(), content.size());
  content.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return content;
}

}  // namespace

long lock_holder_id(const std::string& content) {
  if (content.size() < 2 || content.size() > 12 || content.back() != '\n') return 0;
  long id = 0;
  for (size_t i = 0; i + 1 < content.size(); ++i) {
    if (content[i] < '0' || content[i] > '9') return 0;
    id = id * 10 + (content[i] - '0');
  }
  return id;
}

bool process_exists(long id) { return id > 0 && (::kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH); }

// The lock appears with its content or not at all: a job killed while creating it never
// leaves an empty lock, which would read as another program's. Where the file system
// has no unnamed files, it is created and then written.
bool MailLock::create() {
  std::string content = own_content();
  IoFd unnamed(io_, io_.open(host_dir_of(path_), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
  if (unnamed) {
    if (int e = write_all(io_, unnamed.get(), content)) fail_host(e);
    if (io_.link_fd(unnamed.get(), path_) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != ENOENT && errno != EPERM && errno != EOPNOTSUPP) fail_host(errno);
  } else if (errno == ENOENT || errno == ENOTDIR) {
    fail_host(errno, Error::PathNotFound);
  }
  IoFd fd(io_, io_.open(path_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd) {
    if (errno == EEXIST) return false;
    fail_host(errno, Error::PathNotFound);
  }
  hold_lock(path_);
  if (int e = write_all(io_, fd.get(), content)) {
    release_lock(io_, path_);
    fail_host(e);
  }
  return true;
}

bool MailLock::try_take() {
  if (taken_) return true;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (create()) {
      hold_lock(path_);
      taken_ = true;
      return true;
    }
    std::string content = read_lock(io_, path_);
    long id = lock_holder_id(content);
    // A lock of this very process is one it failed to remove earlier in the run.
    bool gone = id != 0 && (id == ::getpid() || !process_exists(id));
    if (!gone) {
      holder_ = content;
      return false;
    }
    if (io_.unlink(path_) != 0 && errno != ENOENT) fail_host(errno);
    stale_ = stale_ || id != ::getpid();
  }
  return false;
}

void MailLock::release() {
  if (!taken_) return;
  taken_ = false;
  release_lock(io_, path_);
}

MailLock::~MailLock() {
  try {
    release();
  } catch (const BasicError&) {
  }
}

}  // namespace tarvo

// Whole-file replacement by a synced temporary file renamed over the old one.
#include "host/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "basic/error.h"
#include "host/host_error.h"
#include "host/host_io.h"
#include "host/standard_error.h"

namespace tarvo {

std::optional<std::string> read_whole(FileIo& io, const HostPath& path, LastLink last_link) {
  IoFd fd = open_regular_file(io, path, O_RDONLY, last_link);
  if (!fd) {
    if (errno == ENOENT) return std::nullopt;
    fail_host(errno);
  }
  std::string bytes;
  std::string block(65536, '\0');
  for (;;) {
    ssize_t n = io.read(fd.get(), block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_host(errno);
    if (n == 0) return bytes;
    bytes.append(block, 0, static_cast<size_t>(n));
  }
}

namespace {

// What lies at the name now: nothing, or a plain file the job may replace.
void refuse_all_but_a_plain_file(FileIo& io, const HostPath& path) {
  struct stat st;
  if (io.lstat(path, st) != 0) {
    if (errno == ENOENT) return;
    fail_host(errno, Error::PathNotFound);
  }
  if (!S_ISREG(st.st_mode)) fail(Error::PathFileAccess);
}

const int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// Created here and now, or no file at all: whatever lay under the temporary name (a
// killed run's leftover, a link planted there) is removed, never written through.
IoFd create_exclusively(FileIo& io, const HostPath& temporary, mode_t mode) {
  int fd = io.open(temporary, kCreate, mode);
  if (fd < 0 && errno == EEXIST) {
    if (io.unlink(temporary) != 0 && errno != ENOENT) fail_host(errno);
    fd = io.open(temporary, kCreate, mode);
  }
  if (fd < 0) fail_host(errno == EEXIST ? EACCES : errno, Error::PathNotFound);
  return IoFd(io, fd);
}

// A name no one else's file bears: whatever lies under a name tried is left alone.
IoFd create_hidden(FileIo& io, const HostPath& dir, mode_t mode, HostPath& temporary) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = dir / (".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    int fd = io.open(temporary, kCreate, mode);
    if (fd >= 0) return IoFd(io, fd);
    if (errno != EEXIST) break;
  }
  int failure = errno == EEXIST ? EACCES : errno;
  temporary = HostPath();
  fail_host(failure, Error::PathNotFound);
}

// The directory is opened before the file is changed, so that failing to open it changes
// nothing. Once the rename or unlink is done every reader sees the change: a directory
// sync that fails then puts only its surviving a power loss at risk. Failing the
// replacement would make the caller act as if it had not happened (post a message the
// outbox no longer holds, take back an append the outbox has let go), so the sysop is
// told instead.
IoFd open_directory(FileIo& io, const HostPath& dir) {
  IoFd fd(io, io.open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) fail_host(errno, Error::PathNotFound);
  return fd;
}

void sync_changed(FileIo& io, IoFd& dir, const HostPath& path) {
  int failure = io.fsync(dir.get()) == 0 ? 0 : errno;
  if (failure == 0) failure = dir.close_checked();
  if (failure != 0)
    tell_standard_error("the directory of " + path.str() + " could not be synced (error " +
                        std::to_string(static_cast<int>(error_for_host(failure))) + ", " +
                        error_text(error_for_host(failure)) + "): the file is changed, but a power loss may undo it");
}

}  // namespace

ReplacingFile::ReplacingFile(FileIo& io, HostPath path, Replacement how)
    : io_(io), path_(std::move(path)), how_(how) {
  if (how_.refuse_links) refuse_all_but_a_plain_file(io_, path_);
  if (how_.sync) dir_ = open_directory(io_, path_.dir());
  const mode_t mode = how_.mode.value_or(0644);
  if (how_.hidden_temporary) {
    fd_ = create_hidden(io_, path_.dir(), mode, temporary_);
  } else {
    temporary_ = HostPath(path_.str() + ".new");
    fd_ = create_exclusively(io_, temporary_, mode);
  }
}

ReplacingFile::~ReplacingFile() {
  if (placed_ || temporary_.empty()) return;
  fd_.reset();
  io_.unlink(temporary_);
}

void ReplacingFile::write(std::string_view bytes) {
  if (int failure = write_all(io_, fd_.get(), bytes); failure != 0) fail_host(failure);
}

void ReplacingFile::commit() {
  if (how_.mode && io_.fchmod(fd_.get(), *how_.mode) != 0) fail_host(errno);
  if (how_.modified && io_.futimens(fd_.get(), *how_.modified) != 0) fail_host(errno);
  if (how_.sync && io_.fsync(fd_.get()) != 0) fail_host(errno);
  if (int failure = fd_.close_checked(); failure != 0) fail_host(failure);
  if (io_.rename(temporary_, path_) != 0) fail_host(errno);
  placed_ = true;
  if (!how_.sync) return;
  if (how_.tell_unsynced_directory) {
    sync_changed(io_, dir_, path_);
    return;
  }
  int failure = io_.fsync(dir_.get()) == 0 ? 0 : errno;
  if (failure == 0) failure = dir_.close_checked();
  if (failure != 0) fail_host(failure);
}

void replace_whole(FileIo& io, const HostPath& path, std::string_view contents, Durability durability) {
  const bool sync = durability == Durability::Synced;
  if (!contents.empty()) {
    Replacement how;
    how.sync = sync;
    how.tell_unsynced_directory = true;
    ReplacingFile file(io, path, how);
    file.write(contents);
    file.commit();
    return;
  }
  refuse_all_but_a_plain_file(io, path);
  IoFd dir = sync ? open_directory(io, path.dir()) : IoFd();
  if (io.unlink(path) != 0) {
    if (errno == ENOENT) return;
    fail_host(errno);
  }
  if (sync) sync_changed(io, dir, path);
}

}  // namespace tarvo

// Whole-file replacement by a synced temporary file renamed over the old one.
#include "host/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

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

void sync_directory(FileIo& io, const HostPath& host_dir) {
  IoFd dir(io, io.open(host_dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) fail_host(errno, Error::PathNotFound);
  int failure = io.fsync(dir.get()) == 0 ? 0 : errno;
  if (failure == 0) failure = dir.close_checked();
  if (failure != 0) fail_host(failure);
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

// Created here and now, or no file at all: whatever lay under the temporary name (a
// killed run's leftover, a link planted there) is removed, never written through.
IoFd create_exclusively(FileIo& io, const HostPath& temporary) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = io.open(temporary, flags, 0644);
  if (fd < 0 && errno == EEXIST) {
    if (io.unlink(temporary) != 0 && errno != ENOENT) fail_host(errno);
    fd = io.open(temporary, flags, 0644);
  }
  if (fd < 0) fail_host(errno == EEXIST ? EACCES : errno, Error::PathNotFound);
  return IoFd(io, fd);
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

void replace_whole(FileIo& io, const HostPath& path, std::string_view contents) {
  refuse_all_but_a_plain_file(io, path);
  IoFd dir = open_directory(io, path.dir());
  if (contents.empty()) {
    if (io.unlink(path) != 0) {
      if (errno == ENOENT) return;
      fail_host(errno);
    }
    sync_changed(io, dir, path);
    return;
  }
  HostPath temporary(path.str() + ".new");
  IoFd fd = create_exclusively(io, temporary);
  int failure = write_all(io, fd.get(), contents);
  if (failure == 0 && io.fsync(fd.get()) != 0) failure = errno;
  if (failure == 0) failure = fd.close_checked();
  if (failure == 0 && io.rename(temporary, path) != 0) failure = errno;
  if (failure != 0) {
    fd.reset();
    io.unlink(temporary);
    fail_host(failure);
  }
  sync_changed(io, dir, path);
}

}  // namespace tarvo

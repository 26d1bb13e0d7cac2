// One write per text, with the file's old end put back when the write fails part way.
#include "host/whole_append.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "basic/error.h"
#include "host/append_point.h"
#include "host/host_error.h"
#include "host/host_io.h"
#include "host/regular_file.h"

namespace tarvo {

namespace {

// A regular file only: a FIFO there would hang the run.
IoFd open_regular(FileIo& io, const HostPath& path, int flags) {
  IoFd fd = open_regular_file(io, path, flags);
  if (!fd) fail_host(errno);
  return fd;
}

off_t size_of(FileIo& io, int fd) {
  struct stat st;
  if (io.fstat(fd, st) != 0) fail_host(errno);
  return st.st_size;
}


// Shortening frees what the text took, and the old bytes go back where they stood.
bool put_back(FileIo& io, int fd, const Appended& appended) {
  return io.ftruncate(fd, appended.size_before) == 0 &&
         write_all_at(io, fd, appended.overwritten, appended.at) == 0;
}

}  // namespace

Appended append_whole(FileIo& io, const HostPath& path, const std::string& text) {
  IoFd fd = open_regular(io, path, O_RDWR | O_CREAT);
  AppendPoint point = append_point(io, fd.get());
  Appended appended{point.size, point.at, point.overwritten};
  std::string last(1, '\n');
  if (point.at > 0 && read_all_at(io, fd.get(), last, point.at - 1) != 1) fail_host(errno);
  std::string bytes = last[0] == '\n' ? text : "\r\n" + text;
  int failure = 0;
  if (point.overwritten.empty()) {
    // At the end as it is when the bytes go in, never at one measured before.
    int status = io.fcntl(fd.get(), F_GETFL, 0);
    if (status < 0 || io.fcntl(fd.get(), F_SETFL, status | O_APPEND) != 0) fail_host(errno);
    off_t end = io.lseek(fd.get(), 0, SEEK_END);
    if (end < 0) fail_host(errno);
    appended.size_before = appended.at = end;
    failure = write_all(io, fd.get(), bytes);
  } else {
    failure = write_all_at(io, fd.get(), bytes, point.at);
  }
  if (failure == 0) {
    failure = fd.close_checked();
    if (failure == 0) return appended;
    fd = open_regular(io, path, O_RDWR);
  }
  if (!put_back(io, fd.get(), appended)) fail(Error::DeviceIo);
  fail_host(failure);
}

void undo_append(FileIo& io, const HostPath& path, const Appended& appended) {
  IoFd fd = open_regular(io, path, O_RDWR);
  if (!put_back(io, fd.get(), appended)) fail_host(errno);
  if (int e = fd.close_checked()) fail_host(e);
}

void add_to_file(FileIo& io, const HostPath& path, const std::string& bytes, Durability durability) {
  IoFd fd = open_regular_file(io, path, O_WRONLY | O_CREAT | O_APPEND, LastLink::Refuse);
  if (!fd) fail_host(errno, Error::PathNotFound);
  if (int e = write_all(io, fd.get(), bytes)) fail_host(e);
  if (durability == Durability::Synced && io.fsync(fd.get()) != 0) fail_host(errno);
  if (int e = fd.close_checked()) fail_host(e);
}

AppendEnd append_end(FileIo& io, const HostPath& path, const std::string& text, int64_t& cut_length) {
  cut_length = 0;
  IoFd fd(io, io.open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return AppendEnd::Other;
  struct stat st;
  if (io.fstat(fd.get(), st) != 0 || !S_ISREG(st.st_mode)) return AppendEnd::Other;
  off_t size = st.st_size;
  size_t span = static_cast<size_t>(std::min<off_t>(size, static_cast<off_t>(text.size())));
  std::string end(span, '\0');
  if (read_all_at(io, fd.get(), end, size - static_cast<off_t>(span)) != static_cast<ssize_t>(span))
    return AppendEnd::Other;
  if (span == text.size() && end == text) return AppendEnd::Whole;
  // A beginning of the text is never a whole message: the text holds no "/EX" line but
  // its last, every copied line is kept from reading as one.
  for (size_t length = std::min(span, text.size() - 1); length > 0; --length) {
    if (end.compare(span - length, length, text, 0, length) == 0) {
      cut_length = static_cast<int64_t>(length);
      return AppendEnd::Cut;
    }
  }
  return AppendEnd::Other;
}

void cut_off(FileIo& io, const HostPath& path, int64_t bytes) {
  IoFd fd = open_regular(io, path, O_RDWR);
  off_t size = size_of(io, fd.get());
  if (bytes > size) bytes = size;
  if (io.ftruncate(fd.get(), size - static_cast<off_t>(bytes)) != 0) fail_host(errno);
}

}  // namespace tarvo

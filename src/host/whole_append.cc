// One write per text, with the file's old end put back when the write fails part way.
#include "host/whole_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "basic/error.h"
#include "host/handles.h"
#include "host/append_point.h"
#include "host/host_error.h"
#include "host/host_io.h"
#include "host/regular_file.h"

namespace tarvo {

namespace {

// A regular file only: a FIFO there would hang the run.
UniqueFd open_regular(const std::string& host_path, int flags) {
  UniqueFd fd(open_regular_file(host_path, flags));
  if (!fd) fail_host(errno);
  return fd;
}

off_t size_of(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) fail_host(errno);
  return st.st_size;
}


// Shortening frees what the text took, and the old bytes go back where they stood.
bool put_back(int fd, const Appended& appended) {
  return ::ftruncate(fd, appended.size_before) == 0 &&
         write_all_at(fd, appended.overwritten, appended.at) == 0;
}

}  // namespace

Appended append_whole(const std::string& host_path, const std::string& text) {
  UniqueFd fd = open_regular(host_path, O_RDWR | O_CREAT);
  AppendPoint point = append_point(fd.get());
  Appended appended{point.size, point.at, point.overwritten};
  std::string last(1, '\n');
  if (point.at > 0 && read_all_at(fd.get(), last, point.at - 1) != 1) fail_host(errno);
  std::string bytes = last[0] == '\n' ? text : "\r\n" + text;
  int failure = 0;
  if (point.overwritten.empty()) {
    // At the end as it is when the bytes go in, never at one measured before.
    int flags = ::fcntl(fd.get(), F_GETFL);  // a failure here must not become all flags set
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_APPEND) != 0) fail_host(errno);
    off_t end = ::lseek(fd.get(), 0, SEEK_END);
    if (end < 0) fail_host(errno);
    appended.size_before = appended.at = end;
    failure = write_all(fd.get(), bytes);
  } else {
    failure = write_all_at(fd.get(), bytes, point.at);
  }
  if (failure == 0) {
    if (::close(fd.release()) == 0) return appended;
    failure = errno;
    fd = open_regular(host_path, O_RDWR);
  }
  if (!put_back(fd.get(), appended)) fail(Error::DeviceIo);
  fail_host(failure);
}

void undo_append(const std::string& host_path, const Appended& appended) {
  UniqueFd fd = open_regular(host_path, O_RDWR);
  if (!put_back(fd.get(), appended)) fail_host(errno);
  if (::close(fd.release()) != 0) fail_host(errno);
}

void add_to_file(const std::string& host_path, const std::string& bytes) {
  UniqueFd fd(open_regular_file(host_path, O_WRONLY | O_CREAT | O_APPEND, LastLink::Refuse));
  if (!fd) fail_host(errno, Error::PathNotFound);
  if (int e = write_all(fd.get(), bytes)) fail_host(e);
  if (::fsync(fd.get()) != 0) fail_host(errno);
  if (::close(fd.release()) != 0) fail_host(errno);
}

AppendEnd append_end(const std::string& host_path, const std::string& text, int64_t& cut_length) {
  cut_length = 0;
  UniqueFd fd(::open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return AppendEnd::Other;
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return AppendEnd::Other;
  off_t size = st.st_size;
  size_t span = static_cast<size_t>(std::min<off_t>(size, static_cast<off_t>(text.size())));
  std::string end(span, '\0');
  if (read_all_at(fd.get(), end, size - static_cast<off_t>(span)) != static_cast<ssize_t>(span))
    return AppendEnd::Other;
  if (span == text.size() && end == text) return AppendEnd::Whole;
  auto ends_with = [](const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (end.empty() || ends_with(end, "\n/EX\r\n") || ends_with(end, "\n/EX\n")) return AppendEnd::Other;
  for (size_t length = std::min(span, text.size() - 1); length > 0; --length) {
    if (end.compare(span - length, length, text, 0, length) == 0) {
      cut_length = static_cast<int64_t>(length);
      return AppendEnd::Cut;
    }
  }
  return AppendEnd::Other;
}

void cut_off(const std::string& host_path, int64_t bytes) {
  UniqueFd fd = open_regular(host_path, O_RDWR);
  off_t size = size_of(fd.get());
  if (bytes > size) bytes = size;
  if (::ftruncate(fd.get(), size - static_cast<off_t>(bytes)) != 0) fail_host(errno);
}

}  // namespace tarvo

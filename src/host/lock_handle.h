// The POSIX side of a lock file: made whole and exclusively, and an advisory hold on the
// very file, which the kernel drops when its holder dies.
#pragma once

#include <optional>
#include <string>

#include "host/file_io.h"

namespace tarvo {

class LockHandle {
 public:
  // Creates the file at the path with the content, exclusively and whole (it never shows
  // empty), held from before it has its name; none when a file has the name already.
  static std::optional<LockHandle> create(FileIo& io, const HostPath& path, const std::string& content);
  // The file the path names now, with what it held when opened; none when there is none.
  static std::optional<LockHandle> open_existing(FileIo& io, const HostPath& path);

  const std::string& content() const { return content_; }
  // Takes the hold without waiting; false while another handle has it (in any process).
  bool hold();
  // The path still names this very file, and what it holds now.
  bool still_at(const HostPath& path);
  // The content replaced in place, for a holder taking the file over.
  void rewrite(const std::string& content);

 private:
  LockHandle(FileIo& io, IoFd fd) : io_(&io), fd_(std::move(fd)) {}
  void read_content();
  FileIo* io_;
  IoFd fd_;
  std::string content_;
};

long own_process_id();
// A process of that id exists on this host.
bool process_exists(long id);

}  // namespace tarvo

// Notices of the names made and taken away in directories, from the host's inotify: the
// job's listings follow what the programs it starts do in them without reading them again.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "host/file_io.h"
#include "host/host_path.h"

namespace tarvo {

class DirWatch {
 public:
  // One queue of notices a run, opened when first asked for a watch; none when the host
  // gives none (no inotify, its instance limit reached).
  explicit DirWatch(FileIo& io) : io_(io) {}
  DirWatch(const DirWatch&) = delete;
  DirWatch& operator=(const DirWatch&) = delete;

  // The watch on a directory, taken before the directory is read: -1 when it cannot be
  // had (the user's watch limit, a directory shut to the job, no queue). The same
  // directory under two paths has one watch.
  int watch(const HostPath& dir);
  void unwatch(int wd);

  enum class Change {
    Added,    // a name made or moved in
    Removed,  // a name deleted or moved out
    Lost,     // the directory itself deleted, moved or unmounted: the watch is over
  };
  struct Notice {
    int wd;
    Change change;
    std::string_view name;  // none for Lost
  };
  // Every notice queued, in order. False when notices were lost (the queue overflowed,
  // or it could not be read): every watched directory may then have changed unseen. The
  // queue is empty afterwards either way, so that what comes next is complete.
  bool take(const std::function<void(const Notice&)>& each);

 private:
  bool open();
  FileIo& io_;
  IoFd queue_;
  bool tried_ = false;
  std::vector<char> buffer_;
};

}  // namespace tarvo

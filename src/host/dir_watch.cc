// The inotify queue behind the job's directory listings.
#include "host/dir_watch.h"

#include <sys/inotify.h>

#include <cerrno>
#include <cstring>

namespace tarvo {

namespace {

constexpr uint32_t kNameChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kSelfGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
// Room for hundreds of notices of the longest names a read.
constexpr size_t kQueueRead = 64 * 1024;

}  // namespace

bool DirWatch::open() {
  if (!tried_) {
    tried_ = true;
    int fd = io_.watch_queue();
    if (fd >= 0) queue_ = IoFd(io_, fd);
  }
  return static_cast<bool>(queue_);
}

int DirWatch::watch(const HostPath& dir) {
  if (!open()) return -1;
  int wd = io_.watch_dir(queue_.get(), dir, kNameChanges | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
  return wd < 0 ? -1 : wd;
}

void DirWatch::unwatch(int wd) {
  if (queue_ && wd >= 0) io_.unwatch_dir(queue_.get(), wd);  // one already over needs none
}

bool DirWatch::take(const std::function<void(const Notice&)>& each) {
  if (!queue_) return true;
  if (buffer_.empty()) buffer_.resize(kQueueRead);
  bool complete = true;
  for (;;) {
    ssize_t got = io_.read(queue_.get(), buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return complete;
    if (got <= 0) {
      // A queue that cannot be read cannot say what changed: it is given up, and every
      // directory is read again when its stamp says it changed.
      queue_ = IoFd();
      return false;
    }
    for (size_t at = 0; at + sizeof(inotify_event) <= static_cast<size_t>(got);) {
      inotify_event e;
      std::memcpy(&e, buffer_.data() + at, sizeof e);
      const char* name = buffer_.data() + at + sizeof e;
      if (e.len > static_cast<size_t>(got) - at - sizeof e) {
        complete = false;  // a notice cut off is none to go by
        break;
      }
      at += sizeof e + e.len;
      if (e.mask & IN_Q_OVERFLOW) complete = false;
      if (!complete) continue;  // the rest is read only to empty the queue
      if (e.mask & kSelfGone) {
        each({e.wd, Change::Lost, {}});
      } else if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
        each({e.wd, Change::Added, std::string_view(name, strnlen(name, e.len))});
      } else if (e.mask & (IN_DELETE | IN_MOVED_FROM)) {
        each({e.wd, Change::Removed, std::string_view(name, strnlen(name, e.len))});
      }
    }
  }
}

}  // namespace tarvo

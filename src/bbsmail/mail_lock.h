// The BBS's lock file mail.lck beside its import file: the job's holds its process id.
#pragma once

#include <optional>
#include <string>

#include "host/lock_handle.h"

namespace tarvo {

// While the lock file exists the BBS leaves its import file alone. The job's lock holds
// its process id in decimal and a line end, so that a lock left by a job that is gone
// (killed, or the machine went down) is known for stale and taken over at once. Any other
// lock belongs to another program and is only ever waited for. A job holds its lock file
// for as long as it has it: a stale lock is taken over in place, under that hold, so two
// jobs that both found it stale never both have it, and a fresh lock that replaced it
// in the meantime is never touched.
class MailLock {
 public:
  MailLock(FileIo& io, HostPath path) : io_(io), path_(std::move(path)) {}
  ~MailLock();  // a lock still taken is removed, quietly: the run is failing already
  MailLock(const MailLock&) = delete;
  MailLock& operator=(const MailLock&) = delete;

  // One try: true when the job now holds the lock, a stale one taken over included.
  bool try_take();
  void release();  // error when the file cannot be removed
  // The lock is left in place, as a job that died would leave it: the next taker takes
  // it over as stale and looks again at how the import file ends.
  void leave();

  bool taken() const { return taken_; }
  // The lock taken was left by a job that is gone: a message it was appending may have
  // been cut where it died.
  bool took_over_stale() const { return stale_; }
  // What the lock held the last time another program held it.
  const std::string& holder() const { return holder_; }
  const HostPath& path() const { return path_; }

 private:
  FileIo& io_;
  HostPath path_;
  std::optional<LockHandle> handle_;
  bool taken_ = false;
  bool stale_ = false;
  std::string holder_;
};

// The process id in a lock's content, or 0 when it is not one the job writes.
long lock_holder_id(const std::string& content);

}  // namespace tarvo

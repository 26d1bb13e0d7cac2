// One run at a time: an exclusive lock on a file in the start directory, held for the whole run.
#pragma once

#include <string>

#include "host/file_io.h"

namespace tarvo {

class RunLock {
 public:
  // False when another run holds it. A lock file that cannot be made at all is no
  // reason to refuse a run: the job then goes on without it. A symbolic link in its
  // place is refused with error 75: the lock would be taken on whatever file it names.
  bool take(FileIo& io, const HostPath& path);

 private:
  IoFd fd_;  // the kernel drops the lock with the descriptor
};

}  // namespace tarvo

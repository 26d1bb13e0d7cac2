// Host files the job opens: regular files only, and never a wait on a FIFO or a device.
#pragma once

#include <sys/stat.h>

#include <string>

#include "host/file_io.h"

namespace tarvo {

enum class LastLink { Follow, Refuse };

// open(2) of a file the job reads or writes. Opening never blocks, and anything but a
// regular file (a FIFO, a device, a socket, a directory) is refused with error 75 before
// a byte is read or written; O_TRUNC empties the file only after that test. Refuse: a
// symbolic link in the last component is refused with 75, never followed. A host failure
// of the open itself gives no descriptor with errno set, for the caller's own error number. The
// descriptor keeps O_NONBLOCK, which does nothing on a regular file. found: the file's
// status as the open's own test took it (its identity and length at the open).
IoFd open_regular_file(FileIo& io, const HostPath& host, int flags,
                       LastLink last_link = LastLink::Follow, struct stat* found = nullptr);

}  // namespace tarvo

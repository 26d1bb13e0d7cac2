// Whole reads and writes on host descriptors: short transfers and interruptions taken care of.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "host/file_io.h"

namespace tarvo {

// 0 when every byte went out, else the errno of the failure (ENOSPC for a write that
// takes nothing).
int write_all(FileIo& io, int fd, std::string_view bytes);
int write_all_at(FileIo& io, int fd, std::string_view bytes, off_t at);

// Fills out from the offset on; fewer bytes only at the end of the file. -1 with errno
// set on a failure, else the number of bytes read.
ssize_t read_all_at(FileIo& io, int fd, std::string& out, off_t at);

}  // namespace tarvo

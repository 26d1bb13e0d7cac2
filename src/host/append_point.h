// Where an append begins: at the first end-of-file mark among a file's last 128 bytes.
#pragma once

#include <sys/types.h>

#include <string>

#include "host/file_io.h"

namespace tarvo {

struct AppendPoint {
  off_t size = 0;           // the file's length before the append
  off_t at = 0;             // where the appended text begins
  std::string overwritten;  // the bytes from `at` to the end, which the text writes over
};

// DOS text files end at a Ctrl-Z mark, and an append writes over it and whatever stands
// after it; without a mark among the last 128 bytes it begins at the end. A file that
// cannot be measured or read fails with its host error number.
AppendPoint append_point(FileIo& io, int fd);

}  // namespace tarvo

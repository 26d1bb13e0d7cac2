// Free disk space of the file system holding the current directory.
#pragma once

#include <cstdint>

namespace tarvo {

float free_space();  // bytes, rounded to single precision
// Free kilobytes in 64 bits: the bytes rounded to a whole number, divided by 1024.
int64_t free_kilobytes(float bytes);

}  // namespace tarvo

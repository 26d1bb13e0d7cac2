// Line reading: CR LF, CR or a lone LF end a line; NUL bytes are dropped; no length limit.
#pragma once

#include <string>

#include "system/byte_source.h"

namespace tarvo {

std::string read_line(ByteSource& in);  // error 62 when nothing is left

}  // namespace tarvo

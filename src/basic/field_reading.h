// Quoted-field reading and number reading from a text channel.
#pragma once

#include <string>

#include "basic/byte_source.h"

namespace tarvo {

std::string read_field(ByteSource& in);  // error 62 when nothing is left
double read_number(ByteSource& in);      // the value by the number rule; 62 when nothing is left

}  // namespace tarvo

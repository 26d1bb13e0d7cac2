// The part reference file tarvo.ref: who sent which part, from the scan to the error reports.
#pragma once

#include <string>

#include "system/platform.h"

namespace tarvo {

void open_part_reference(Platform& p);  // emptied, in the start directory
void add_part_reference(Platform& p, const std::string& base_name, const std::string& sender);

}  // namespace tarvo

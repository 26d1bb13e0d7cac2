// Printed-number form: sign position, digits, one trailing blank.
#pragma once

#include <cstdint>
#include <string>

namespace tarvo {

std::string printed(int64_t whole);   // " 3 ", "-12 "
std::string printed_real(float value);  // " .5 ", " 1.234568E+07 "
std::string number_text(int64_t whole);  // " 7", "-7"

}  // namespace tarvo

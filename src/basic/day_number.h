// Day numbers: a count of days from a fixed origin for a date text MM-DD-YYYY.
#pragma once

#include <string>

namespace tarvo {

float day_number(const std::string& date);  // error 5 for a month of 0 or less

}  // namespace tarvo

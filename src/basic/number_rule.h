// The number rule (numeric value of a text) and the whole-number conversions of reals.
#pragma once

#include <cstdint>
#include <string>

namespace tarvo {

double number_value(const std::string& text);

int32_t round_to_32(double value);  // halves to even; error 6 when it does not fit
double floor_of(double value);

}  // namespace tarvo

// The number rule (numeric value of a text) and the whole-number conversions of reals.
#pragma once

#include <cstdint>
#include <string>

namespace tarvo {

double number_value(const std::string& text);

int16_t round_to_16(double value);  // halves to even; error 6 when it does not fit
int32_t round_to_32(double value);
double floor_of(double value);
int32_t whole_divide(int32_t a, int32_t b);  // truncates toward zero

}  // namespace tarvo

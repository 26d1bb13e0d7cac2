// Printed-number form of whole numbers and of single-precision reals.
#include "basic/number_form.h"

#include <cmath>
#include <cstdio>

namespace tarvo {

// Prints numbers with a leading blank or minus sign, and in the printed forms a trailing blank.
// Whole numbers go straight to decimal digits; reals pass through seven_digits(), and
// printed_real() then places the point or chooses the E form from the digit count and the power of
// ten.
std::string number_text(int64_t whole) {
  // Negated as unsigned, because the lowest int64_t has no positive counterpart in its own type.
  std::string digits = std::to_string(whole < 0 ? -static_cast<uint64_t>(whole)
                                                : static_cast<uint64_t>(whole));
  return (whole < 0 ? "-" : " ") + digits;
}

std::string printed(int64_t whole) { return number_text(whole) + " "; }

namespace {

// The magnitude as at most seven significant digits and a power of ten.
void seven_digits(double magnitude, std::string& digits, int& exponent) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15e", magnitude);
  std::string text = buffer;  // d.ddddddddddddddde[+-]xx
  auto e_at = text.find('e');
  int decimal_exponent = std::stoi(text.substr(e_at + 1));
  digits = text.substr(0, 1) + text.substr(2, e_at - 2);
  // The digits now count as a whole number: 0.5 gives sixteen digits and exponent -16, which
  // dropping fifteen zeros turns into "5" and -1.
  exponent = decimal_exponent - static_cast<int>(digits.size()) + 1;

  auto drop_trailing_zeros = [&] {
    while (digits.size() > 1 && digits.back() == '0') {
      digits.pop_back();
      ++exponent;
    }
  };
  drop_trailing_zeros();
  if (digits.size() > 7) {
    bool round_up = digits[7] >= '5';
    exponent += static_cast<int>(digits.size()) - 7;
    digits.resize(7);
    if (round_up) {
      int i = 6;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        // Seven nines all carried over: 9999999 becomes 1 followed by seven zeros.
        digits = "1";
        exponent += 7;
      }
    }
    drop_trailing_zeros();
  }
}

}  // namespace

std::string printed_real(float value) {
  // Negative zero compares equal to 0 too, so it prints without a minus sign.
  if (value == 0.0f || std::isnan(value)) return " 0 ";
  std::string sign = value < 0 ? "-" : " ";
  std::string digits;
  int e = 0;
  seven_digits(std::fabs(static_cast<double>(value)), digits, e);
  int n = static_cast<int>(digits.size());
  std::string body;
  // e + n is how many digits stand before the point. For 0.05 it is -1, which puts one zero after
  // the point; for 12345678 it is 8, which calls for the E form.
  if (e + n <= 7 && e >= -7) {
    if (e + n <= 0) {
      body = "." + std::string(static_cast<size_t>(-(e + n)), '0') + digits;
    } else {
      std::string whole = digits.substr(0, static_cast<size_t>(std::min(n, e + n)));
      if (e > 0) whole += std::string(static_cast<size_t>(e), '0');
      body = whole;
      if (e < 0) body += "." + digits.substr(static_cast<size_t>(e + n));
    }
  } else {
    body = digits.substr(0, 1);
    if (n > 1) body += "." + digits.substr(1);
    int shown = e + n - 1;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "E%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
    body += buffer;
  }
  return sign + body + " ";
}

}  // namespace tarvo

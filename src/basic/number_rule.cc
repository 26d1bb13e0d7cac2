// Number rule: blanks ignored anywhere, D exponents, &H and &O, value of the leading number.
#include "basic/number_rule.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>

#include "basic/error.h"

namespace tarvo {

namespace {

// Reads the number a text begins with and converts reals to whole numbers. number_value() first
// drops blanks, tabs and line ends, then hands & forms to radix_value() or collects a decimal
// number for strtod; text after the number is ignored, and a text without one gives 0. Results
// that do not fit raise error 6 through fail().
bool ignorable(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

double radix_value(const std::string& s, size_t at, int radix) {
  double value = 0;
  for (; at < s.size(); ++at) {
    char c = s[at];
    int d;
    if (digit(c)) d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    // A digit too large for the radix ends the number: &O18 is 1.
    if (d >= radix) break;
    value = value * radix + d;
  }
  return value;
}

}  // namespace

double number_value(const std::string& text) {
  std::string s;
  for (char c : text)
    if (!ignorable(c)) s += c;
  if (s.size() >= 2 && s[0] == '&') {
    char k = s[1];
    if (k == 'H' || k == 'h') return radix_value(s, 2, 16);
    if (k == 'O' || k == 'o') return radix_value(s, 2, 8);
    // A bare & before a digit means octal, read from index 1: &17 is 15.
    if (digit(k)) return radix_value(s, 1, 8);
    return 0;
  }
  std::string number;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
  bool any_digit = false, point = false;
  for (; i < s.size(); ++i) {
    if (digit(s[i])) {
      number += s[i];
      any_digit = true;
    } else if (s[i] == '.' && !point) {
      number += '.';
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    std::string exponent = "e";
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
    bool exp_digit = false;
    while (j < s.size() && digit(s[j])) {
      exponent += s[j++];
      exp_digit = true;
    }
    // An exponent without digits is dropped, so "5E+" is 5.
    if (exp_digit) number += exponent;
  }
  double value = std::strtod(number.c_str(), nullptr);
  if (std::isinf(value)) fail(Error::Overflow);
  return value;
}

namespace {

double round_half_even(double value) {
  // A NaN would pass both range comparisons in round_to_32().
  if (std::isnan(value)) fail(Error::Overflow);
  double r = std::nearbyint(value);  // default rounding mode is to nearest, ties to even
  return r;
}

}  // namespace

int32_t round_to_32(double value) {
  double r = round_half_even(value);
  // Checked after rounding and before the cast, which is undefined outside the range: 2147483647.4
  // fits, 2147483647.5 rounds up and fails.
  if (r < -2147483648.0 || r > 2147483647.0) fail(Error::Overflow);
  return static_cast<int32_t>(r);
}

double floor_of(double value) { return std::floor(value); }

}  // namespace tarvo

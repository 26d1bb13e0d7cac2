/*
 * Pins the exact text of whole numbers and single-precision reals: a blank or minus sign stands in
 * front, and the printed forms add a blank behind that number_text leaves out.
 */
#include "basic/number_form.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvo {
namespace {

TEST(PrintedNumber, WholeNumbers) {
  struct Case {
    int64_t value;
    const char* printed;
    const char* text;
  } cases[] = {
      {0, " 0 ", " 0"},           {3, " 3 ", " 3"},           {-1, "-1 ", "-1"},
      {-12, "-12 ", "-12"},       {32767, " 32767 ", " 32767"}, {-32768, "-32768 ", "-32768"},
      {2147483647, " 2147483647 ", " 2147483647"}, {-2147483648LL, "-2147483648 ", "-2147483648"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(printed(c.value), c.printed);
    EXPECT_EQ(number_text(c.value), c.text);
  }
}

TEST(PrintedNumber, SinglePrecisionReals) {
  // At most seven digits are shown. 1e-7 fits in seven decimal places as .0000001, but 1.5e-7
  // would need eight and takes an exponent, as 1e7 does with its eight digits before the point.
  struct Case {
    // Floats of this size are 1 apart, so 9999999.5f is already 10000000 before it is printed.
    float value;
    const char* printed;
  } cases[] = {
      {0.0f, " 0 "},
      {0.5f, " .5 "},
      {-2.5f, "-2.5 "},
      {12.5f, " 12.5 "},
      {0.001f, " .001 "},
      {0.1234567f, " .1234567 "},
      {1e-7f, " .0000001 "},
      {1.5e-7f, " 1.5E-07 "},
      {0.01234567f, " 1.234567E-02 "},
      {100.0f, " 100 "},
      {512e3f, " 512000 "},
      {9999999.0f, " 9999999 "},
      {1e7f, " 1E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {4096e4f, " 4.096E+07 "},
      {1234567.5f, " 1234568 "},
      {900.0f, " 900 "},
      {8.012345e10f, " 8.012345E+10 "},
      {2147450880.0f, " 2.147451E+09 "},
      {-0.25f, "-.25 "},
      {9999999.5f, " 1E+07 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printed);
    EXPECT_EQ(printed_real(c.value), c.printed);
  }
}

}  // namespace
}  // namespace tarvo

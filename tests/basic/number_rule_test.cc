/*
 * Checks how text becomes a number and how reals become whole numbers, at the ties and range ends
 * where a plain cast would differ.
 */
#include "basic/number_rule.h"

#include <gtest/gtest.h>

#include "support/errors.h"

namespace tarvo {
namespace {

using testing::error_of;

TEST(NumberRule, ValueOfText) {
  // Blanks inside a number are skipped, so "1 2" is 12, and reading stops at the first character
  // that does not fit: "1.2.3" gives 1.2. A bare & means octal: "&17" is 8 + 7 = 15.
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"  12 ", 12},   {"1 2", 12},      {"-3.5", -3.5}, {"1E3", 1000}, {"1d3", 1000},
      {"2.5D-1", 0.25}, {"30x", 30},     {"abc", 0},     {"", 0},       {"+7", 7},
      {".5", 0.5},     {"5.", 5},        {"1.2.3", 1.2}, {"1E", 1},     {"\t 4\r\n", 4},
      {"&HFF", 255},   {"&hff", 255},    {"&O17", 15},   {"&17", 15},   {"&Q1", 0},
      {"100.5", 100.5}, {"- 8", -8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(number_value(c.text), c.value);
  }
}

TEST(NumberRule, RoundingHalvesToEven) {
  struct Case {
    double value;
    int32_t rounded;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.49, 0}, {1.5, 2}, {729098.0, 729098}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(round_to_32(c.value), c.rounded);
  }
}

TEST(NumberRule, OverflowAndFloor) {
  // Rounds to 2147483648, one more than 32 bits hold.
  EXPECT_EQ(error_of([] { round_to_32(2147483647.6); }), 6);
  EXPECT_EQ(round_to_32(-2147483648.0), INT32_MIN);
  EXPECT_EQ(floor_of(1.75), 1);
  // Floor goes down, not toward zero.
  EXPECT_EQ(floor_of(-0.25), -1);
}

}  // namespace
}  // namespace tarvo

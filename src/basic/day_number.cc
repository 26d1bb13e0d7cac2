// Day number as the sum of years, leap days, month lengths and the day.
#include "basic/day_number.h"

#include <cstdint>

#include "basic/number_rule.h"
#include "basic/text.h"

namespace tarvo {

float day_number(const std::string& date) {
  static const std::string offsets = "000303060811131619212426";
  int32_t day = round_to_32(number_value(text::middle(date, 4, 2)));
  int32_t month = round_to_32(number_value(text::left(date, 2)));
  int32_t year = round_to_32(number_value(text::right(date, 4)));
  double sum = static_cast<double>(static_cast<int64_t>(year) * 365);
  sum += floor_of((static_cast<double>(year) - 1) / 4);
  sum += static_cast<double>(28 * static_cast<int64_t>(month) - 28);
  sum += number_value(text::middle(offsets, 2 * month - 1, 2));
  sum += (month > 2 && (year & 3) == 0) ? 1 : 0;
  sum += day;
  return static_cast<float>(sum);
}

}  // namespace tarvo

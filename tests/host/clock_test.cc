/*
 * Checks how dates and times are turned into text and how a month-day-year text becomes a day
 * number. The day-number tests compare fixed sums first, then walk through whole years to show
 * that neighbouring dates differ by exactly one.
 */
#include "host/clock.h"

#include <gtest/gtest.h>

#include <regex>

#include "basic/day_number.h"
#include "support/errors.h"

namespace tarvo {
namespace {

TEST(Clock, DateAndTimeForms) {
  EXPECT_EQ(date_form(1996, 3, 1), "03-01-1996");
  EXPECT_EQ(date_form(2001, 7, 5), "07-05-2001");
  EXPECT_EQ(date_form(12345, 12, 31), "12-31-12345") << "as printf's %04d";
  EXPECT_EQ(date_form(-5, 1, 1), "01-01--005");
  struct Case {
    int h, m, s, hundredths;
    const char* text;
  } cases[] = {
      {14, 5, 9, 62, "14:05:10"}, {14, 5, 9, 49, "14:05:09"}, {14, 5, 59, 50, "14:06:00"},
      {9, 59, 59, 99, "10:00:00"}, {0, 0, 0, 0, "00:00:00"},  {23, 59, 59, 70, "23:59:59"},
  };
  // Hundredths round to the nearest second and carry upwards, so 9:59:59.99 becomes 10:00:00. The
  // day's last second does not carry: 23:59:59.70 stays 23:59:59 instead of becoming 24:00:00.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(time_form(c.h, c.m, c.s, c.hundredths), c.text);
  }
  HostClock host;
  EXPECT_TRUE(std::regex_match(host.date_text(), std::regex("\\d\\d-\\d\\d-\\d{4}")));
  EXPECT_TRUE(std::regex_match(host.time_text(), std::regex("\\d\\d:\\d\\d:\\d\\d")));
}

TEST(DayNumber, TheSum) {
  struct Case {
    const char* date;
    float day;
  } cases[] = {
      {"02-29-1996", 729098}, {"03-01-1996", 729099}, {"12-31-1999", 730499},
      {"01-01-2000", 730500}, {"02-29-2000", 730559}, {"03-01-2000", 730560},
      {"09-30-2024", 739539}, {"10-01-2024", 739540},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(day_number(c.date), c.day);
  }
}

TEST(DayNumber, ConsecutiveDaysAcrossEveryMonthEnd) {
  for (int year : {1999, 2000, 2023, 2024}) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = 0;
    t.tm_mday = 1;
    // Starting at noon keeps a one-hour clock change from pushing a multiple of 86400 seconds onto
    // a neighbouring date.
    t.tm_hour = 12;
    std::time_t moment = std::mktime(&t);
    float previous = day_number(date_of(moment));
    // The last step, 365, lands on 1 January of the next year, or on 31 December in a leap year.
    for (int d = 1; d < 366; ++d) {
      std::time_t next = moment + d * 86400;
      float now = day_number(date_of(next));
      ASSERT_EQ(now - previous, 1.0f) << date_of(next);
      previous = now;
    }
  }
}

TEST(DayNumber, MonthZeroIsError5) {
  EXPECT_EQ(testing::error_of([] { day_number("00-15-2000"); }), 5);
  EXPECT_EQ(testing::error_of([] { day_number("xx-15-2000"); }), 5);
}

}  // namespace
}  // namespace tarvo

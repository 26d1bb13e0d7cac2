// The run's counters are 16-bit: the one past 32767 is an overflow, and the count stays.
#include <gtest/gtest.h>

#include "settings/run_state.h"
#include "support/errors.h"

namespace tarvo {
namespace {

using testing::error_of;

TEST(Counters, OverflowPast32767) {
  struct Case {
    int16_t before;
    int error;
    int16_t after;
  } cases[] = {{0, 0, 1}, {32766, 0, 32767}, {32767, 6, 32767}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    int16_t counter = c.before;
    EXPECT_EQ(error_of([&] { count_one(counter); }), c.error);
    EXPECT_EQ(counter, c.after);
  }
}

}  // namespace
}  // namespace tarvo

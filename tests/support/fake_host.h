// A clock and a disk for tests: the time stands still unless a test moves it, and sleeping
// only moves it on; the free space is what the test sets.
#pragma once

#include <ctime>
#include <functional>
#include <stdexcept>

#include "host/clock.h"
#include "host/disk_free.h"
#include "basic/error.h"

namespace tarvo::testing {

class FakeClock : public Clock {
 public:
  // 12-22-2026 14:06:03.25 local time, unless a test sets another moment.
  FakeClock() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 22;
    t.tm_hour = 14;
    t.tm_min = 6;
    t.tm_sec = 3;
    t.tm_isdst = -1;
    moment = {std::mktime(&t), 250000};
  }
  Moment now() override {
    if (++readings == failing_reading) throw std::logic_error("a clock that cannot be read");
    return moment;
  }
  void sleep(int seconds) override {
    slept += seconds;
    moment.seconds += seconds;
    if (on_sleep) on_sleep();
  }

  Moment moment;
  int slept = 0;
  std::function<void()> on_sleep;  // what other programs do meanwhile
  int readings = 0;
  int failing_reading = 0;  // counted from 1: a fault that is no error of the job's own
};

class FakeDiskSpace : public DiskSpace {
 public:
  float free_space() override {
    if (failure != Error::None) fail(failure);
    return bytes;
  }
  float bytes = 1e9f;
  Error failure = Error::None;
};

}  // namespace tarvo::testing

// Date and time forms from the host's local clock.
#include "host/clock.h"

#include <sys/time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace tarvo {

namespace {

// As printf's %0*d: zeros after any sign, up to width characters in all.
void append_padded(std::string& out, int value, size_t width) {
  // Widening to 64 bits before negating keeps the lowest int from overflowing. The sign goes out
  // ahead of the zeros, so -5 at width 4 becomes -005.
  std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
  size_t length = digits.size() + (value < 0 ? 1 : 0);
  if (value < 0) out += '-';
  // A value longer than the width is written whole; the test also keeps the unsigned subtraction
  // from wrapping.
  if (length < width) out.append(width - length, '0');
  out += digits;
}

}  // namespace

std::string date_form(int year, int month, int day) {
  std::string out;
  append_padded(out, month, 2);
  out += '-';
  append_padded(out, day, 2);
  out += '-';
  append_padded(out, year, 4);
  return out;
}

std::string time_form(int hours, int minutes, int seconds, int hundredths) {
  // Going through a total lets the rounded-up second carry: 10:59:59 with 50 hundredths makes
  // 39600, which prints as 11:00:00.
  int total = hours * 3600 + minutes * 60 + seconds + (hundredths >= 50 ? 1 : 0);
  // 86399 is 23:59:59; one more would print as 24:00:00.
  if (total > 86399) total = 86399;
  char out[32];
  std::snprintf(out, sizeof out, "%02d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
  return out;
}

std::string date_of(std::time_t moment) {
  std::tm local{};
  ::localtime_r(&moment, &local);
  // The C library counts years from 1900 and months from 0.
  return date_form(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string time_of(const Moment& moment) {
  std::tm local{};
  ::localtime_r(&moment.seconds, &local);
  // Division cuts microseconds down to hundredths: 499999 gives 49, which adds no second, and
  // 500000 gives 50, which does.
  return time_form(local.tm_hour, local.tm_min, local.tm_sec, moment.microseconds / 10000);
}

std::string Clock::date_text() { return date_of(now().seconds); }
std::string Clock::time_text() { return time_of(now()); }

Moment HostClock::now() {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  return {now.tv_sec, static_cast<int>(now.tv_usec)};
}

void HostClock::sleep(int seconds) { std::this_thread::sleep_for(std::chrono::seconds(seconds)); }

}  // namespace tarvo

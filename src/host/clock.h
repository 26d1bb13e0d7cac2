// The clock: today's date as MM-DD-YYYY and the time of day as HH:MM:SS, local time; waiting.
#pragma once

#include <ctime>
#include <string>

namespace tarvo {

struct Moment {
  std::time_t seconds = 0;
  int microseconds = 0;
};

// What the job asks of the host's clock; tests put a clock of their own in its place.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Moment now() = 0;
  virtual void sleep(int seconds) = 0;

  std::string date_text();
  std::string time_text();
};

class HostClock final : public Clock {
 public:
  Moment now() override;
  void sleep(int seconds) override;
};

std::string date_form(int year, int month, int day);
// Hundredths of 50 or more add a second; the last half second of a day stays at 23:59:59.
std::string time_form(int hours, int minutes, int seconds, int hundredths);
std::string date_of(std::time_t moment);
std::string time_of(const Moment& moment);

}  // namespace tarvo

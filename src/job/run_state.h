// The run state: one record for the whole run, zeroed at start.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "system/error.h"

namespace tarvo {

struct RunState {
  std::string start_time;
  int16_t section = 0;
  std::array<std::string, 12> settings{};
  int32_t scan_pointer = 0;
  int32_t start_pointer = 0;
  float start_free_space = 0;
  std::string current_item;
  int16_t part_count = 0;
  int16_t correction_count = 0;
  int16_t error_report_count = 0;
  int16_t deleted_count = 0;
  bool virus_flag = false;

  const std::string& setting(int n) const { return settings.at(static_cast<size_t>(n - 1)); }
};

// Counters are 16-bit as the job log shows them: one more past 32767 is an overflow.
inline void count_one(int16_t& counter) {
  if (counter == INT16_MAX) fail(6);
  ++counter;
}

}  // namespace tarvo

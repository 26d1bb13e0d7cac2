// The virus check: the scanner SCAN over the decoded files, its report read back.
#pragma once

#include <string>

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

bool is_clean_result_line(const std::string& line);

// What a scanner's report says. A line " No viruses found." anywhere: clean. Else a line
// beginning "*** NOT CHECKED: " and the reason: nothing was checked (with what to do from
// a line "*** FIX: "). Anything else: a virus.
struct ScanResult {
  VirusCheck check = VirusCheck::Found;
  std::string reason;
  std::string fix;
};
class ScanReport {
 public:
  void line(const std::string& line);  // the report's lines in order
  ScanResult result() const;

 private:
  bool clean_ = false, not_checked_ = false;
  std::string reason_, fix_;
};

void check_for_viruses(RunState& state, Platform& p);

}  // namespace tarvo

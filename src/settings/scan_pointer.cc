// Scan pointer: read by number reading, written in printed-number form.
#include "settings/scan_pointer.h"

#include "state/channels.h"

#include "system/number_form.h"
#include "system/number_rule.h"

namespace tarvo {

void read_scan_pointer(RunState& state, Platform& p) {
  p.files.open(kMainChannel, "tarvo.ptr", Mode::Input);
  state.scan_pointer = round_to_32(p.files.read_number(kMainChannel));
  state.start_pointer = state.scan_pointer;
}

void save_scan_pointer(RunState& state, Platform& p, int32_t last_number) {
  state.scan_pointer = last_number;
  p.files.open(kMainChannel, state.setting(Setting::JobDir) + "\\tarvo.ptr", Mode::Output);
  p.files.write_line(kMainChannel, printed(state.scan_pointer));
}

}  // namespace tarvo

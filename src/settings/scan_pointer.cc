// Scan pointer: read by number reading, written in printed-number form.
#include "settings/scan_pointer.h"

#include "dos/files.h"
#include "host/whole_file.h"

#include "basic/number_form.h"
#include "basic/number_rule.h"

namespace tarvo {

void read_scan_pointer(RunState& state, Platform& p) {
  state.on_own_file("tarvo.ptr", [&] { p.files.open_no_link(kMainChannel, "tarvo.ptr", Mode::Input); });
  state.scan_pointer = round_to_32(p.files.read_number(kMainChannel));
  state.start_pointer = state.scan_pointer;
}

// The parts and correction files of the scan reach the disk before the pointer passes their
// messages, and the pointer file is replaced whole: a power loss or a failed write never
// leaves a pointer past parts that were lost, nor an empty pointer file. A scan that wrote
// nothing has nothing to flush, and waits for no other program's writes.
void save_scan_pointer(RunState& state, Platform& p, int32_t last_number) {
  state.scan_pointer = last_number;
  p.files.sync_written();
  const DosPath name = state.path(Setting::JobDir) / "tarvo.ptr";
  const std::string text = printed(state.scan_pointer) + "\r\n";
  state.on_own_file("tarvo.ptr", [&] {
    // A run that found nothing new finds the pointer file as it would write it: it writes
    // and syncs nothing.
    if (read_whole(p.io, p.fs.file_path(name, false), LastLink::Refuse) == text) return;
    p.files.save_whole(name, text);
  });
}

}  // namespace tarvo

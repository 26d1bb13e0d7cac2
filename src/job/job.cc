// The main sequence: each section in its fixed place, and the error trap around them all.
#include "job/job.h"

#include <new>

#include "decode/correction_requests.h"
#include "decode/decoder_run.h"
#include "housekeeping/disk_guard.h"
#include "housekeeping/purge.h"
#include "housekeeping/virus_check.h"
#include "job/error_trap.h"
#include "job/results.h"
#include "scan/message_directory.h"
#include "settings/scan_pointer.h"
#include "settings/settings_file.h"
#include "system/clock.h"

namespace tarvo {

void main_sequence(RunState& s, Platform& p) {
  s.start_time = time_text();  // the job results say when the run began
  p.screen.clear();
  p.screen.print(kBanner);

  s.section = 1;  // everything else comes from the settings
  read_settings(s, p);
  p.files.close_all();

  s.section = 2;  // which messages were seen by the runs before
  read_scan_pointer(s, p);
  p.files.close_all();

  s.section = 3;  // stop before touching anything when the disk is nearly full
  p.screen.print("Checking diskspace ...");
  if (disk_space_low(s, p)) {
    p.files.close_all();
    return;
  }

  s.section = 4;  // collect the parts and correction files of the new messages
  p.screen.print("Scanning dirmes.sys ...");
  int32_t last_number = scan_message_base(s, p);
  p.files.close_all();

  s.section = 5;  // the next run starts where this scan ended
  save_scan_pointer(s, p, last_number);
  p.files.close_all();

  s.section = 6;  // decode whatever first parts are in the parts directory
  decode_first_parts(s, p);
  p.files.close_all();

  s.section = 7;  // ask the senders of incomplete files for corrections
  send_error_reports(s, p);

  s.section = 8;  // housekeeping and the job results
  purge_old_parts(s, p);
  check_for_viruses(s, p);
  write_job_log(s, p);
  post_job_report(s, p);
  p.screen.locate(10, 1);
  p.screen.print("All done. 73's...");
}

void run_job(RunState& s, Platform& p) {
  int number = 0;
  try {
    main_sequence(s, p);
  } catch (const BasicError& e) {
    number = e.number();
  } catch (const std::bad_alloc&) {
    number = static_cast<int>(Error::OutOfStringSpace);
  }
  if (number == 0) return;
  std::string step;
  try {
    error_trap(s, p, number, step);
  } catch (const BasicError& second) {
    if (p.screen.cursor_column() != 1) p.screen.print("");
    p.screen.print(error_text(second.number()) + " (error trap: " + step + ")");
  }
}

}  // namespace tarvo

// Job results: fixed labels, numbers in printed-number form, free space asked afresh.
#include "job/results.h"

#include "bbsmail/import_message.h"
#include "state/channels.h"
#include "system/clock.h"
#include "system/disk_free.h"
#include "system/number_form.h"
#include "system/text.h"

namespace tarvo {

void write_results_block(const RunState& state, Platform& p, int channel) {
  auto line = [&](const std::string& text) { p.files.write_line(channel, text); };
  line("Tarvo job results as of    :  " + date_text());
  line("Tarv was started at        :  " + state.start_time);
  line("Job done at                :  " + time_text());
  line("Start scanning message #   : " + printed(state.start_pointer));
  line("End scanning message #     : " + printed(state.scan_pointer));
  line("Total messages scanned     : " +
       printed(static_cast<int64_t>(state.scan_pointer) - state.start_pointer));
  line("Number of 7+ files found   : " + printed(state.part_count));
  line("Number of COR files found  : " + printed(state.correction_count));
  line("Number of ERR files sended : " + printed(state.error_report_count));
  line("Number of deleted files    : " + printed(state.deleted_count));
  line("Free disk space after job  : " + printed(free_kilobytes(free_space())) + "KBytes");
  if (state.virus_flag) {
    line("");
    line("CHECK SCAN.LOG , VIRUS DETECTED IN EXE-DIR !!!\a");
  }
}

void write_job_log(const RunState& state, Platform& p) {
  p.screen.locate(9, 1);
  p.screen.print("Writing job result to logfile ...");
  p.files.open(kMainChannel, state.setting(Setting::JobDir) + "\\tarvo.log", Mode::Output);
  write_results_block(state, p, kMainChannel);
  p.files.close_all();
}

void post_job_report(const RunState& state, Platform& p) {
  if (text::upper(text::left(state.setting(Setting::JobReport), 1)) != "Y") return;
  open_import(state, p, kMainChannel);
  p.files.write_line(kMainChannel, sysop_address(state));
  p.files.write_line(kMainChannel, "TARVO Job Report " + date_text());
  write_results_block(state, p, kMainChannel);
  p.files.write_line(kMainChannel, "");
  p.files.write_line(kMainChannel, "73's from TARVO-server @ " + state.setting(Setting::BbsCall));
  p.files.write_line(kMainChannel, "/EX");
  p.files.close_all();
}

}  // namespace tarvo

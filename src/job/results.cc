// Job results: fixed labels, numbers in printed-number form, free space asked afresh.
#include "job/results.h"

#include "bbsmail/import_message.h"
#include "dos/channels.h"
#include "host/clock.h"
#include "host/disk_free.h"
#include "basic/number_form.h"
#include "basic/text.h"

namespace tarvo {

std::vector<std::string> results_block(const RunState& state, Platform& p) {
  std::vector<std::string> lines = {
      "Tarvo job results as of    :  " + p.clock.date_text(),
      "Tarv was started at        :  " + state.start_time,
      "Job done at                :  " + p.clock.time_text(),
      "Start scanning message #   : " + printed(state.start_pointer),
      "End scanning message #     : " + printed(state.scan_pointer),
      "Total messages scanned     : " +
          printed(static_cast<int64_t>(state.scan_pointer) - state.start_pointer),
      "Number of 7+ files found   : " + printed(state.part_count),
      "Number of COR files found  : " + printed(state.correction_count),
      "Number of ERR files sended : " + printed(state.error_report_count),
      "Number of deleted files    : " + printed(state.deleted_count),
      "Free disk space after job  : " + printed(free_kilobytes(p.disk.free_space())) +
          "KBytes",
  };
  if (state.virus_flag) {
    lines.push_back("");
    lines.push_back("CHECK SCAN.LOG , VIRUS DETECTED IN EXE-DIR !!!\a");
  }
  return lines;
}

void write_job_log(const RunState& state, Platform& p) {
  p.files.open(kMainChannel, state.setting(Setting::JobDir) + "\\tarvo.log", Mode::Output);
  if (std::string protection = p.commands.protection(); !protection.empty())
    p.files.write_line(kMainChannel, protection);
  for (const std::string& line : results_block(state, p)) p.files.write_line(kMainChannel, line);
  // Which program its limits stopped, and why: the run went on without its work.
  std::vector<std::string> stopped = p.commands.stopped();
  if (!stopped.empty()) p.files.write_line(kMainChannel, "");
  for (const std::string& line : stopped) p.files.write_line(kMainChannel, line);
}

void post_job_report(RunState& state, Platform& p) {
  if (text::upper(text::left(state.setting(Setting::JobReport), 1)) != "Y") return;
  std::string title = "TARVO Job Report " + p.clock.date_text();
  std::vector<std::string> body = results_block(state, p);
  body.push_back("");
  body.push_back("73's from TARVO-server @ " + state.setting(Setting::BbsCall));
  post(state, p, to_sysop(state, title, body));
}

}  // namespace tarvo

// Virus check and virus warning; a report left by an earlier run never passes for this one.
#include "housekeeping/virus_check.h"

#include "bbsmail/import_message.h"
#include "dos/channels.h"
#include "host/clock.h"
#include "basic/text.h"

namespace tarvo {

bool is_clean_result_line(const std::string& line) {
  return text::position(line, "No viruses found.") == 2;
}

void check_for_viruses(RunState& state, Platform& p) {
  // A scanner that is missing or fails must not pass on an old clean report.
  p.files.remove_if_present(state.setting(Setting::JobDir) + "\\SCAN.LOG");
  Reach reach;  // it reads the decoded files and writes its report, nothing else
  reach.read = {state.setting(Setting::DecodedDir)};
  reach.report = state.setting(Setting::JobDir) + "\\SCAN.LOG";
  reach.scratch = true;  // for what it unpacks of archives
  reach.virus_database = true;
  p.run_command("SCAN " + state.setting(Setting::DecodedDir) + "\\*.* /NOMEM /NOPAUSE /REPORT " +
                    state.setting(Setting::JobDir) + "\\SCAN.LOG > NUL",
                reach);
  state.virus_flag = true;
  p.files.open(kMainChannel, state.setting(Setting::JobDir) + "\\scan.log", Mode::Input);
  while (!p.files.at_end(kMainChannel))
    if (is_clean_result_line(p.files.read_line(kMainChannel))) state.virus_flag = false;
  p.files.close(kMainChannel);
  if (state.virus_flag)
    post(state, p,
         to_sysop(state, "*** VIRUS WARNING ***" + std::string(3, '\a'),
                  {"Hello " + state.setting(Setting::SysopName), "",
                   "TROUBLES !! VIRUS found during scan of " + state.setting(Setting::DecodedDir),
                   "", "Please check SCAN.LOG for details!", "",
                   "TARVO - VIRUSSCAN " + p.clock.date_text()}));
}

}  // namespace tarvo

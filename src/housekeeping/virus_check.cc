// Virus check and virus warning; a report left by an earlier run never passes for this one.
#include "housekeeping/virus_check.h"

#include "bbsmail/import_message.h"
#include "state/channels.h"
#include "system/clock.h"
#include "system/text.h"

namespace tarvo {

bool is_clean_result_line(const std::string& line) {
  return text::position(line, "No viruses found.") == 2;
}

void check_for_viruses(RunState& state, Platform& p) {
  p.screen.locate(7, 1);
  p.screen.print("Checking for virusses");
  // A scanner that is missing or fails must not pass on an old clean report.
  p.files.remove_if_present(state.setting(Setting::JobDir) + "\\SCAN.LOG");
  p.run_command("SCAN " + state.setting(Setting::DecodedDir) + "\\*.* /NOMEM /NOPAUSE /REPORT " + state.setting(Setting::JobDir) +
                "\\SCAN.LOG > NUL");
  state.virus_flag = true;
  p.files.open(kMainChannel, state.setting(Setting::JobDir) + "\\scan.log", Mode::Input);
  while (!p.files.at_end(kMainChannel))
    if (is_clean_result_line(p.files.read_line(kMainChannel))) state.virus_flag = false;
  p.files.close_all();
  if (state.virus_flag) {
    open_import(state, p, kMainChannel);
    const std::string bells(3, '\a');
    for (const std::string& line :
         {sysop_address(state), "*** VIRUS WARNING ***" + bells, "Hello " + state.setting(Setting::SysopName),
          std::string(), "TROUBLES !! VIRUS found during scan of " + state.setting(Setting::DecodedDir),
          std::string(), std::string("Please check SCAN.LOG for details!"), std::string(),
          "TARVO - VIRUSSCAN " + date_text(), std::string("/EX")})
      p.files.write_line(kMainChannel, line);
    p.files.close(kMainChannel);
  }
  p.fs.change_dir(state.setting(Setting::JobDir));
}

}  // namespace tarvo

// The error notice: section number and current item as they stood at the failure.
#include "job/error_trap.h"

#include "bbsmail/import_message.h"
#include "state/channels.h"
#include "system/clock.h"
#include "system/number_form.h"

namespace tarvo {

void error_trap(RunState& state, Platform& p, int number, std::string& step) {
  step = "closing the files";
  p.files.close_all();
  step = "posting the error notice";
  open_import(state, p, kMainChannel);
  for (const std::string& line :
       {sysop_address(state), std::string("*** TARVO ERROR ***"), std::string(),
        "Hello " + state.setting(Setting::SysopName) + ",", std::string(),
        "Error detected on " + date_text() + " " + time_text(),
        "Unpredicteble error (" + printed(number) + ") during execution",
        "In section : " + printed(state.section) + "Processing : " + state.current_item,
        std::string(), std::string("/EX")})
    p.files.write_line(kMainChannel, line);
  p.files.close_all();
  step = "changing to the job's directory";
  p.fs.change_dir(state.setting(Setting::JobDir));
}

}  // namespace tarvo

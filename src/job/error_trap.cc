// The error notice: section number and current item as they stood at the failure.
#include "job/error_trap.h"

#include "bbsmail/import_message.h"
#include "system/clock.h"
#include "system/number_form.h"

namespace tarvo {

void error_trap(RunState& state, Platform& p, int number, std::string& step) {
  step = "closing the files";
  p.files.close_all();
  step = "posting the error notice";
  post(state, p,
       to_sysop(state, "*** TARVO ERROR ***",
                {"", "Hello " + state.setting(Setting::SysopName) + ",", "",
                 "Error detected on " + date_text() + " " + time_text(),
                 "Unpredicteble error (" + printed(number) + ") during execution",
                 "In section : " + printed(state.section) + "Processing : " + state.current_item,
                 ""}));
  p.files.close_all();
  step = "changing to the job's directory";
  p.fs.change_dir(state.setting(Setting::JobDir));
}

}  // namespace tarvo

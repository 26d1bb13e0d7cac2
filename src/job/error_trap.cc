// The error notice: its greeting, the time, the error number, section and item.
#include "job/error_trap.h"

#include "bbsmail/import_message.h"
#include "system/clock.h"
#include "system/number_form.h"

namespace tarvo {

void post_error_notice(const RunState& state, Platform& p, int number) {
  post(state, p,
       to_sysop(state, "*** TARVO ERROR ***",
                {"", "Hello " + state.setting(Setting::SysopName) + ",", "",
                 "Error detected on " + p.clock.date_text() + " " + p.clock.time_text(),
                 "Unpredicteble error (" + printed(number) + ") during execution",
                 "In section : " + printed(state.section) + "Processing : " + state.current_item,
                 ""}));
}

}  // namespace tarvo

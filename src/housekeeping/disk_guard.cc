// Free kilobytes of the current drive against setting 4, and the disk space warning.
#include "housekeeping/disk_guard.h"

#include "bbsmail/import_message.h"
#include "system/clock.h"
#include "system/disk_free.h"
#include "system/number_form.h"
#include "system/number_rule.h"

namespace tarvo {

bool space_too_low(int64_t free_kilobytes, double limit) {
  return static_cast<double>(free_kilobytes) < limit;
}

bool disk_space_low(RunState& state, Platform& p) {
  state.start_free_space = p.disk.free_space();
  double limit = number_value(state.setting(Setting::LeastFreeKilobytes));
  if (!space_too_low(free_kilobytes(state.start_free_space), limit)) return false;
  post(state, p,
       to_sysop(state, "*** TARVO WARNING : DISK SPACE ***",
                {"", "Hello " + state.setting(Setting::SysopName) + ",", "",
                 "Error on " + p.clock.date_text() + " " + p.clock.time_text(),
                 "Tarvo is disabled due to low disk space. (" +
                     printed_real(state.start_free_space) + ")"}));
  return true;
}

}  // namespace tarvo

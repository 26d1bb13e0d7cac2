// Free kilobytes of the current drive against setting 4, and the disk space warning.
#include "housekeeping/disk_guard.h"

#include "bbsmail/import_message.h"
#include "host/clock.h"
#include "host/disk_free.h"
#include "basic/number_form.h"
#include "basic/number_rule.h"
#include "host/standard_error.h"

namespace tarvo {

// Stops a run that starts with too little disk space. The free space is read once, kept in the run
// state and compared in kilobytes with setting 4; when it is below, a warning is posted to the
// sysop, standard error is told where that posting went, and the caller gets true. The test is
// strict: with a limit of 500, 499 stops the run and 500 lets it go on.
bool space_too_low(int64_t free_kilobytes, double limit) {
  return static_cast<double>(free_kilobytes) < limit;
}

bool disk_space_low(RunState& state, Platform& p) {
  state.start_free_space = p.disk.free_space();
  double limit = number_value(state.setting(Setting::LeastFreeKilobytes));
  if (!space_too_low(free_kilobytes(state.start_free_space), limit)) return false;
  Posting posting =
      post(state, p,
           to_sysop(state, "*** TARVO WARNING : DISK SPACE ***",
                    {"", "Hello " + state.setting(Setting::SysopName) + ",", "",
                     "Error on " + p.clock.date_text() + " " + p.clock.time_text(),
                     "Tarvo is disabled due to low disk space. (" +
                         printed_real(state.start_free_space) + ")"}));
  // Comes after the post, since the line ends with the place that posting reached.
  tell_standard_error("stopped in section 3: " +
                      std::to_string(free_kilobytes(state.start_free_space)) +
                      " KBytes free, below the " + state.setting(Setting::LeastFreeKilobytes) +
                      " of setting 4; the disk space warning was " + posting_place(state, posting));
  return true;
}

}  // namespace tarvo

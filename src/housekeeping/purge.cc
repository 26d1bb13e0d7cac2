// Purge by age in whole days, judged by each part file's last-change date.
#include "housekeeping/purge.h"

#include "dos/channels.h"
#include "settings/progress_screen.h"
#include "host/clock.h"
#include "basic/day_number.h"
#include "dos/file_list.h"
#include "basic/number_rule.h"

namespace tarvo {

int32_t purge_deadline(const std::string& date, double days_kept) {
  return round_to_32(static_cast<double>(day_number(date)) + days_kept);
}

void purge_old_parts(RunState& state, Platform& p) {
  make_file_list(p.fs, p.files, "*.P*");
  int32_t today = round_to_32(day_number(p.clock.date_text()));
  double days_kept = number_value(state.setting(Setting::DaysKept));
  p.files.open(kMainChannel, "files.dat", Mode::Input);
  while (!p.files.at_end(kMainChannel)) {
    std::string name = p.files.read_field(kMainChannel);
    std::string date = p.files.read_field(kMainChannel);
    state.current_item = name;
    show(p.screen, Progress::PurgedPart, name);
    if (purge_deadline(date, days_kept) <= today) {
      p.files.remove(name);
      count_one(state.deleted_count);
      state.record.purged.push_back({name, today - round_to_32(day_number(date))});
    }
  }
}

}  // namespace tarvo

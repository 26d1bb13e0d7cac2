// Purge by age in whole days, judged by each part file's last-change date.
#include "housekeeping/purge.h"

#include "dos/channels.h"
#include "settings/progress_screen.h"
#include "dos/file_list.h"
#include "host/clock.h"
#include "basic/day_number.h"
#include "basic/number_rule.h"

namespace tarvo {

int32_t purge_deadline(const std::string& date, double days_kept) {
  return round_to_32(static_cast<double>(day_number(date)) + days_kept);
}

void purge_old_parts(RunState& state, Platform& p) {
  int32_t today = round_to_32(day_number(p.clock.date_text()));
  double days_kept = number_value(state.setting(Setting::DaysKept));
  // Judged as listed, each part looked at once and deleted where it stands: a parts
  // directory of thousands of files is never listed twice nor held.
  int32_t age = 0;
  p.files.remove_chosen(state.path(Setting::PartsDir) / "*.P*", [&](const DirEntry& part) {
    state.current_item = part.name;
    show(p.screen, Progress::PurgedPart, part.name);
    std::string date = date_of(part.changed);
    age = today - round_to_32(day_number(date));
    return purge_deadline(date, days_kept) <= today;
  }, [&] {
    count_one(state.deleted_count);
    state.record.purged.push_back({state.current_item, age});
  });
}

}  // namespace tarvo

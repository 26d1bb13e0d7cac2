// Purge by age in whole days, judged by each part file's last-change date.
#include "housekeeping/purge.h"

#include "dos/dos_name.h"
#include "dos/files.h"
#include "settings/progress_screen.h"
#include "dos/file_system.h"
#include "host/clock.h"
#include "basic/day_number.h"
#include "basic/number_rule.h"

namespace tarvo {

namespace {

int32_t deadline_of(float day, double days_kept) { return round_to_32(static_cast<double>(day) + days_kept); }

}  // namespace

int32_t purge_deadline(const std::string& date, double days_kept) {
  return deadline_of(day_number(date), days_kept);
}

std::vector<std::string> purge_old_parts(RunState& state, Platform& p) {
  std::vector<std::string> kept;
  int32_t today = round_to_32(day_number(p.clock.date_text()));
  double days_kept = number_value(state.setting(Setting::DaysKept));
  // Judged as listed, each part looked at once and deleted where it stands: a parts
  // directory of thousands of files is never listed twice nor held.
  int32_t age = 0;
  // The parts share a handful of dates, each turned into its day once, and those one run
  // wrote a handful of seconds, each turned into its date once.
  std::string last_date;
  float last_day = 0;
  std::time_t last_changed = 0;
  bool any = false;
  p.files.remove_chosen(state.path(Setting::PartsDir) / "*.P*", [&](const DirEntry& part) {
    state.current_item = part.name;
    show(p.screen, Progress::PurgedPart, part.name);
    if (!any || part.changed != last_changed) {
      std::string date = date_of(part.changed);
      if (!any || date != last_date) last_day = day_number(date);
      last_date = std::move(date);
      last_changed = part.changed;
      any = true;
    }
    age = today - round_to_32(last_day);
    bool old_enough = deadline_of(last_day, days_kept) <= today;
    if (!old_enough) kept.emplace_back(dos::base_of(part.name));
    return old_enough;
  }, [&] {
    count_one(state.deleted_count);
    state.record.purged.push_back({state.current_item, age});
  });
  return kept;
}

}  // namespace tarvo

// The error notice: its greeting, the time, the error number, section and item.
#include "job/error_trap.h"

#include "host/clock.h"
#include "basic/number_form.h"
#include "basic/text.h"

namespace tarvo {

Posting post_error_notice(RunState& state, Platform& p, int number) {
  std::vector<std::string> body{"", "Hello " + state.setting(Setting::SysopName) + ",", "",
                                "Error detected on " + p.clock.date_text() + " " + p.clock.time_text(),
                                "Unpredicteble error (" + printed(number) + ") during execution",
                                "In section : " + printed(state.section) + "Processing : " + text::visible(state.current_item)};
  if (!state.passed_over.empty()) body.push_back(state.passed_over + "; the next run goes on after it");
  body.push_back("");
  return post(state, p, to_sysop(state, "*** TARVO ERROR ***", std::move(body)));
}

std::string failure_line(const RunState& state, int number, const std::string& notice_place) {
  std::string line = "error " + std::to_string(number) + " (" + error_text(number) +
                     ") in section " + std::to_string(state.section);
  if (!state.current_item.empty()) line += ", processing " + state.current_item;
  if (!state.passed_over.empty()) line += " (" + state.passed_over + ")";
  return line + "; the error notice was " + notice_place;
}

}  // namespace tarvo

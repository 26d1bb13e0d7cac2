// Import message envelope and the opening of the mail import file.
#include "bbsmail/import_message.h"

namespace tarvo {

void open_import(const RunState& state, Platform& p, int channel, int lock_wait_seconds) {
  p.files.open_append_locked(channel, state.setting(Setting::ImportFile), "mail.lck", lock_wait_seconds);
}

std::string address_line(const std::string& addressee, const std::string& sender) {
  return "SP " + addressee + " < " + sender;
}

std::string sysop_address(const RunState& state) { return address_line(state.setting(Setting::SysopCall), "TARVO"); }

}  // namespace tarvo

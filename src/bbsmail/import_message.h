// Posting to the BBS: messages appended to the mail import file in the import message form.
#pragma once

#include <string>

#include "state/run_state.h"
#include "system/platform.h"

namespace tarvo {

constexpr int kImportLockWaitSeconds = 60;

// Opens the mail import file (setting 8) for appending on the channel, holding the
// BBS's lock file mail.lck beside it until the channel is closed, so the BBS never
// reads a message half-written.
void open_import(const RunState& state, Platform& p, int channel,
                 int lock_wait_seconds = kImportLockWaitSeconds);

std::string address_line(const std::string& addressee, const std::string& sender);
std::string sysop_address(const RunState& state);  // "SP " + setting 2 + " < TARVO"

}  // namespace tarvo

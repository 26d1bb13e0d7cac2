// Posting to the BBS: whole messages appended to the mail import file in the import form.
#pragma once

#include <string>
#include <vector>

#include "state/run_state.h"
#include "system/platform.h"

namespace tarvo {

// "SP <addressee> < <sender>", the title, the body lines, "/EX": the form the BBS imports.
struct Message {
  std::string addressee;
  std::string sender;
  std::string title;
  std::vector<std::string> body;
};

// A notice to the sysop (setting 2) from TARVO.
Message to_sysop(const RunState& state, std::string title, std::vector<std::string> body);

// The message as the import file takes it, every line ending in CR LF.
std::string import_text(const Message& message);

constexpr int kImportLockWaitSeconds = 60;

// Appends the message to the mail import file (setting 8) in one write, holding the BBS's
// lock file mail.lck beside it meanwhile, so the BBS never reads a message half-written.
// A lock held by another program is waited for, a second at a time, then error 70.
void post(const RunState& state, Platform& p, const Message& message);

}  // namespace tarvo

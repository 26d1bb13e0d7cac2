// The outbox: messages on their way to the import file, kept whole in the job's directory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

inline constexpr const char* kOutboxName = "TARVO.OUT";

// The outbox's host path in setting 9; none when setting 9 is empty or no directory.
std::optional<std::string> outbox_path(const RunState& state, Platform& p);

// The outbox holds messages in the import form one after the other; each ends with its
// "/EX" line.
std::vector<std::string> split_messages(const std::string& bytes);
std::vector<std::string> waiting_messages(FileIo& io, const std::string& outbox);
void keep_in_outbox(FileIo& io, const std::string& outbox, const std::string& text);

// Appends the waiting messages, oldest first, to the import file under mail.lck, each
// dropped from the outbox once it is in. False when some are left: the import file
// could not take them; state.posting_failure says why. A lock the job cannot remove
// afterwards is an error.
bool deliver_waiting(RunState& state, Platform& p, const std::string& outbox);

// One message straight into the import file under mail.lck; a failure is an error.
void append_to_import_file(const RunState& state, Platform& p, const std::string& text);

}  // namespace tarvo

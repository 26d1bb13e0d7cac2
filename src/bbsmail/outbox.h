// The outbox: messages on their way to the import file, kept whole in the job's directory.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

inline constexpr const char* kOutboxName = "TARVO.OUT";
// Where bytes of the outbox that are no whole message of the job's go, for the sysop.
inline constexpr const char* kSetAsideName = "TARVO.BAD";

// The outbox's host path in setting 9; none when setting 9 is empty or no directory.
std::optional<HostPath> outbox_path(const RunState& state, Platform& p);

// Each message in the outbox is framed: a header line "TARVO-OUT <length> <checksum>"
// (the length in decimal, the CRC-32 of the message in eight lower-case hexadecimal
// digits, CR LF), then the message in the import form, <length> bytes. A message whose
// frame is cut, whose checksum is wrong, or bytes outside any frame (a torn write, an
// edit, a file of another program) are no message: they are stray.
std::string framed(const std::string& message);
struct OutboxContents {
  std::vector<std::string> messages;  // whole, in their order, without their frames
  std::string stray;                  // everything else, in its order
};
OutboxContents parse_outbox(const std::string& bytes);
// The outbox as it stands, changing nothing; none there is an empty one. One that
// cannot be read is an error.
OutboxContents read_outbox(FileIo& io, const HostPath& outbox);

// The waiting messages. Stray bytes are first set aside in TARVO.BAD beside the outbox,
// told on standard error, and a notice to the sysop joins the waiting messages.
std::vector<std::string> waiting_messages(RunState& state, Platform& p, const HostPath& outbox);
// The message joins the waiting ones; with `once`, not when the same one waits already.
void keep_in_outbox(RunState& state, Platform& p, const HostPath& outbox, const std::string& text,
                    bool once = false);
// The message leaves the outbox undelivered (the last one the same, if it waits).
void take_back_from_outbox(RunState& state, Platform& p, const HostPath& outbox, const std::string& text);

// Appends the waiting messages, oldest first, to the import file under mail.lck. A
// message leaves the outbox in the same hold of the lock that appends it: when the outbox
// cannot be rewritten, the append is taken back before the lock goes, and the message
// waits. False when some are left: state.posting_failure says why. A lock the job cannot
// remove afterwards is an error.
bool deliver_waiting(RunState& state, Platform& p, const HostPath& outbox);

// One message straight into the import file under mail.lck; a failure is an error.
void append_to_import_file(const RunState& state, Platform& p, const std::string& text);

}  // namespace tarvo

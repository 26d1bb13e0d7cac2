// Posting to the BBS: whole messages appended to the mail import file in the import form.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "settings/run_state.h"
#include "dos/platform.h"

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

enum class Posting { Delivered, Kept };

// The message goes into the outbox first, then the outbox, oldest first, into the mail
// import file (setting 8), each message in one write under the BBS's lock mail.lck, so
// the BBS never reads a message half-written and a kill at any moment loses none.
// Delivered: the import file has it. Kept: it waits in the outbox for a later posting or
// run, because the import file could not take it (a lock held past the wait, a file that
// cannot be written, a full disk); after such a failure the rest of the run keeps its
// postings without trying again. Without an outbox (setting 9 names no directory) the
// message goes straight into the import file, and a failure there is an error.
Posting post(RunState& state, Platform& p, const Message& message);

// As post, for a message whose making is recorded elsewhere (an error report and the
// senders it answers): `made` runs once the message waits in the outbox and before it is
// delivered, and the same message already waiting (a run killed before its record was
// saved) is not kept a second time. A kill at any moment then posts it once.
Posting post_once(RunState& state, Platform& p, const Message& message, const std::function<void()>& made);

// Where a posting went, for the lines a failing run leaves for the sysop.
std::string posting_place(const RunState& state, Posting posting);

}  // namespace tarvo

// The import form of a message, and its way through the outbox into the import file.
#include "bbsmail/import_message.h"

#include "bbsmail/outbox.h"
#include "host/host_probe.h"
#include "host/standard_error.h"

namespace tarvo {

Message to_sysop(const RunState& state, std::string title, std::vector<std::string> body) {
  return {state.setting(Setting::SysopCall), "TARVO", std::move(title), std::move(body)};
}

std::string import_text(const Message& message) {
  std::string text = "SP " + message.addressee + " < " + message.sender + "\r\n";
  text += message.title + "\r\n";
  for (const std::string& line : message.body) text += line + "\r\n";
  return text + "/EX\r\n";
}

namespace {

Posting post_message(RunState& state, Platform& p, const Message& message, bool once,
                     const std::function<void()>& made) {
  std::string text = import_text(message);
  const std::string refused = "tarvo.out";
  std::optional<HostPath> outbox = outbox_path(state, p);
  if (state.refused_file == refused) outbox.reset();
  bool refusing = false;
  if (outbox) {
    try {
      keep_in_outbox(state, p, *outbox, text, once);
    } catch (const BasicError& e) {
      // The import file is the one place left; what waits in the outbox stays there.
      tell_standard_error("the outbox " + outbox->str() + " cannot be used (error " + std::to_string(e.number()) +
                          ", " + error_text(e.number()) + "): a message goes straight to the import file");
      refusing = e.error() == Error::PathFileAccess && is_symbolic_link(p.io, *outbox);
      outbox.reset();
    }
  }
  if (!outbox) {
    append_to_import_file(state, p, text);
    if (made) made();
    if (refusing) {
      // A link in place of the outbox could point anywhere: the message is posted all
      // the same, then the run ends with a notice naming it, which goes past the outbox too.
      state.refused_file = refused;
      state.current_item = refused;
      fail(Error::PathFileAccess);
    }
    return Posting::Delivered;
  }
  if (made) {
    try {
      made();
    } catch (const BasicError&) {
      // Unrecorded, it would be made again by the next run: it must not go out now.
      take_back_from_outbox(state, p, *outbox, text);
      throw;
    }
  }
  if (state.posting_failure == Error::None && deliver_waiting(state, p, *outbox))
    return Posting::Delivered;
  ++state.kept_postings;
  return Posting::Kept;
}

}  // namespace

Posting post(RunState& state, Platform& p, const Message& message) {
  return post_message(state, p, message, false, {});
}

Posting post_once(RunState& state, Platform& p, const Message& message, const std::function<void()>& made) {
  return post_message(state, p, message, true, made);
}

std::string posting_place(const RunState& state, Posting posting) {
  if (posting == Posting::Delivered) return "posted to " + state.setting(Setting::ImportFile);
  std::string place = "kept in the outbox " + state.setting(Setting::JobDir) + "\\" + kOutboxName;
  if (state.posting_failure != Error::None)
    place += " (the import file: error " + std::to_string(static_cast<int>(state.posting_failure)) +
             ", " + error_text(state.posting_failure) +
             (state.posting_failure_holder.empty() ? "" : ", " + state.posting_failure_holder) + ")";
  return place + " for the next run";
}

}  // namespace tarvo

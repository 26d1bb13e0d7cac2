// The import form of a message, and its one append under the BBS's lock.
#include "bbsmail/import_message.h"

#include "state/channels.h"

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

void post(const RunState& state, Platform& p, const Message& message) {
  std::string text = import_text(message);
  for (int waited = 0; !p.files.open_append_locked(kMessageChannel,
                                                   state.setting(Setting::ImportFile), "mail.lck");
       ++waited) {
    if (waited >= kImportLockWaitSeconds) fail(Error::PermissionDenied);
    p.screen.flush();  // what the job waits on shows while it waits
    p.clock.sleep(1);
  }
  p.files.write(kMessageChannel, text);
  p.files.close(kMessageChannel);
}

}  // namespace tarvo

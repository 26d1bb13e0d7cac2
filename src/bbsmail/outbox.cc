// The outbox and the delivery of its messages into the import file under the BBS's lock.
#include "bbsmail/outbox.h"

#include "bbsmail/import_message.h"
#include "dos/file_system.h"
#include "host/lock_file.h"
#include "host/mail_lock.h"
#include "host/standard_error.h"
#include "host/whole_append.h"
#include "host/whole_file.h"

namespace tarvo {

namespace {

std::string lock_path_for(const std::string& import_host) {
  return join_host(host_dir_of(import_host), "mail.lck");
}

// What a lock holds, fit for one line: a pid, or a few printable characters.
std::string shown(const std::string& content) {
  long id = lock_holder_id(content);
  if (id != 0) return "process " + std::to_string(id) + ", which is running";
  if (content.empty()) return "no process id";
  std::string out;
  for (char c : content.substr(0, 20)) out += (c >= ' ' && c <= '~') ? c : '.';
  return "\"" + out + "\", no process id of TARVO's";
}

// A lock another program holds past the wait is named where the sysop looks: it may
// be one a crashed program left, which only the sysop can tell and remove.
void name_the_lock(Platform& p, const MailLock& lock) {
  if (p.screen.cursor_column() != 1) p.screen.print("");
  p.screen.print("MAIL.LCK held for " + std::to_string(kImportLockWaitSeconds) +
                 " seconds: " + lock.path());
  p.screen.print("If no program writes the import file, remove it:");
  p.screen.print("rm " + lock.path());
  tell_standard_error("the BBS's lock " + lock.path() + " was held for " +
                      std::to_string(kImportLockWaitSeconds) + " seconds (it holds " +
                      shown(lock.holder()) + "); if no program writes the import file, " +
                      "remove it: rm " + lock.path());
}

void take(Platform& p, MailLock& lock) {
  for (int waited = 0; !lock.try_take(); ++waited) {
    if (waited >= kImportLockWaitSeconds) {
      name_the_lock(p, lock);
      fail(Error::PermissionDenied);
    }
    p.screen.flush();  // what the job waits on shows while it waits
    p.clock.sleep(1);
  }
}

void write_outbox(FileIo& io, const std::string& outbox, const std::vector<std::string>& messages) {
  std::string bytes;
  for (const auto& m : messages) bytes += m;
  replace_whole(io, outbox, bytes);
}

}  // namespace

std::optional<std::string> outbox_path(const RunState& state, Platform& p) {
  if (state.setting(Setting::JobDir).empty()) return std::nullopt;
  try {
    return p.fs.file_path(state.setting(Setting::JobDir) + "\\" + kOutboxName, false);
  } catch (const BasicError&) {
    return std::nullopt;
  }
}

std::vector<std::string> split_messages(const std::string& bytes) {
  std::vector<std::string> messages;
  size_t start = 0, line = 0;
  while (line < bytes.size()) {
    size_t end = bytes.find('\n', line);
    end = end == std::string::npos ? bytes.size() : end + 1;
    std::string text = bytes.substr(line, end - line);
    if (text == "/EX\r\n" || text == "/EX\n" || text == "/EX") {
      messages.push_back(bytes.substr(start, end - start));
      start = end;
    }
    line = end;
  }
  if (start < bytes.size()) messages.push_back(bytes.substr(start));  // a sysop's own edit
  return messages;
}

std::vector<std::string> waiting_messages(FileIo& io, const std::string& outbox) {
  // a link there could feed the BBS any file of the host as messages
  std::optional<std::string> bytes = read_whole(io, outbox, LastLink::Refuse);
  return bytes ? split_messages(*bytes) : std::vector<std::string>{};
}

void keep_in_outbox(FileIo& io, const std::string& outbox, const std::string& text) {
  std::vector<std::string> messages = waiting_messages(io, outbox);
  messages.push_back(text);
  write_outbox(io, outbox, messages);
}

bool deliver_waiting(RunState& state, Platform& p, const std::string& outbox) {
  std::vector<std::string> waiting;
  std::optional<MailLock> lock;
  try {
    waiting = waiting_messages(p.io, outbox);
    if (waiting.empty()) return true;
    std::string import = p.fs.file_path(state.setting(Setting::ImportFile), false);
    lock.emplace(p.io, lock_path_for(import));
    take(p, *lock);
    if (lock->took_over_stale()) {
      // The job that left the lock died while appending the oldest message, maybe
      // halfway: a piece of it at the end of the file goes, and a whole one stays.
      int64_t cut = 0;
      AppendEnd end = append_end(p.io, import, waiting.front(), cut);
      if (end == AppendEnd::Cut) cut_off(p.io, import, cut);
      if (end == AppendEnd::Whole) {
        waiting.erase(waiting.begin());
        write_outbox(p.io, outbox, waiting);
      }
    }
    while (!waiting.empty()) {
      SignalsHeld held;
      append_whole(p.io, import, waiting.front());
      waiting.erase(waiting.begin());
      write_outbox(p.io, outbox, waiting);
    }
  } catch (const BasicError& e) {
    state.posting_failure = e.error();
  }
  if (lock && lock->taken()) lock->release();
  return waiting.empty();
}

void append_to_import_file(const RunState& state, Platform& p, const std::string& text) {
  std::string import = p.fs.file_path(state.setting(Setting::ImportFile), false);
  MailLock lock(p.io, lock_path_for(import));
  take(p, lock);
  {
    SignalsHeld held;
    append_whole(p.io, import, text);
  }
  lock.release();
}

}  // namespace tarvo

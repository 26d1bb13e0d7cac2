// The outbox and the delivery of its messages into the import file under the BBS's lock.
#include "bbsmail/outbox.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "bbsmail/import_message.h"
#include "bbsmail/mail_lock.h"
#include "dos/file_system.h"
#include "host/lock_file.h"
#include "host/standard_error.h"
#include "host/test_pause.h"
#include "host/whole_append.h"
#include "host/whole_file.h"

namespace tarvo {

namespace {

constexpr std::string_view kFrameStart = "TARVO-OUT ";

uint32_t crc32_of(const std::string& bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string checksum_text(const std::string& message) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", crc32_of(message));
  return hex;
}

// The message framed at `at`, and where the next frame would begin; none when there is
// no whole frame there.
std::optional<std::string> frame_at(const std::string& bytes, size_t at, size_t& next) {
  if (bytes.compare(at, kFrameStart.size(), kFrameStart) != 0) return std::nullopt;
  size_t end = bytes.find("\r\n", at);
  if (end == std::string::npos || end - at > 40) return std::nullopt;
  std::string fields = bytes.substr(at + kFrameStart.size(), end - at - kFrameStart.size());
  size_t blank = fields.find(' ');
  if (blank == 0 || blank == std::string::npos || blank > 12 || fields.size() != blank + 9) return std::nullopt;
  std::string length_text = fields.substr(0, blank), checksum = fields.substr(blank + 1);
  if (length_text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  uint64_t length = std::stoull(length_text);
  size_t body = end + 2;
  if (length > bytes.size() - body) return std::nullopt;
  std::string message = bytes.substr(body, static_cast<size_t>(length));
  if (checksum_text(message) != checksum) return std::nullopt;
  next = body + static_cast<size_t>(length);
  return message;
}

HostPath lock_path_for(const HostPath& import) { return import.dir() / "mail.lck"; }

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
                 " seconds: " + lock.path().str());
  p.screen.print("If no program writes the import file, remove it:");
  p.screen.print("rm " + lock.path().str());
  tell_standard_error("the BBS's lock " + lock.path().str() + " was held for " +
                      std::to_string(kImportLockWaitSeconds) + " seconds (it holds " +
                      shown(lock.holder()) + "); if no program writes the import file, " +
                      "remove it: rm " + lock.path().str());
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
  test_pause("mail-lock-held");
}

void write_outbox(FileIo& io, const HostPath& outbox, const std::vector<std::string>& messages) {
  std::string bytes;
  for (const auto& m : messages) bytes += framed(m);
  replace_whole(io, outbox, bytes);
}

// Stray bytes are never posted: glued to a message they would readdress it, or file
// a stranger's text as the job's. They are kept for the sysop to look at.
std::string set_aside(RunState& state, Platform& p, const HostPath& outbox, const std::string& stray) {
  HostPath kept = p.fs.file_path(state.path(Setting::JobDir) / kSetAsideName, false);
  add_to_file(p.io, kept, stray);
  tell_standard_error("the outbox " + outbox.str() + " held " + std::to_string(stray.size()) +
                      " byte(s) that are no whole message; they were set aside in " + kept.str() +
                      ", not posted");
  return import_text(to_sysop(state, "*** TARVO WARNING : OUTBOX ***",
                              {"", "Hello " + state.setting(Setting::SysopName) + ",", "",
                               "Found on " + p.clock.date_text() + " " + p.clock.time_text(),
                               "The outbox held " + std::to_string(stray.size()) +
                                   " bytes that were no whole message.",
                               "They were not posted; they are kept in " + state.setting(Setting::JobDir) +
                                   "\\" + kSetAsideName + ".",
                               ""}));
}

}  // namespace

std::string framed(const std::string& message) {
  return std::string(kFrameStart) + std::to_string(message.size()) + " " + checksum_text(message) +
         "\r\n" + message;
}

OutboxContents parse_outbox(const std::string& bytes) {
  OutboxContents contents;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t next = 0;
    if (auto message = frame_at(bytes, at, next)) {
      contents.messages.push_back(std::move(*message));
      at = next;
      continue;
    }
    // Up to the next place a frame may begin: a whole message after a torn one is kept.
    next = bytes.find(kFrameStart, at + 1);
    if (next == std::string::npos) next = bytes.size();
    contents.stray.append(bytes, at, next - at);
    at = next;
  }
  return contents;
}

std::optional<HostPath> outbox_path(const RunState& state, Platform& p) {
  if (state.setting(Setting::JobDir).empty()) return std::nullopt;
  try {
    return p.fs.file_path(state.path(Setting::JobDir) / kOutboxName, false);
  } catch (const BasicError&) {
    return std::nullopt;
  }
}

OutboxContents read_outbox(FileIo& io, const HostPath& outbox) {
  // a link there could feed the BBS any file of the host as messages
  std::optional<std::string> bytes = read_whole(io, outbox, LastLink::Refuse);
  return bytes ? parse_outbox(*bytes) : OutboxContents{};
}

std::vector<std::string> waiting_messages(RunState& state, Platform& p, const HostPath& outbox) {
  OutboxContents contents = read_outbox(p.io, outbox);
  if (!contents.stray.empty()) {
    contents.messages.push_back(set_aside(state, p, outbox, contents.stray));
    write_outbox(p.io, outbox, contents.messages);
  }
  return contents.messages;
}

void keep_in_outbox(RunState& state, Platform& p, const HostPath& outbox, const std::string& text,
                    bool once) {
  std::vector<std::string> messages = waiting_messages(state, p, outbox);
  if (once && std::find(messages.begin(), messages.end(), text) != messages.end()) return;
  messages.push_back(text);
  write_outbox(p.io, outbox, messages);
}

void take_back_from_outbox(RunState& state, Platform& p, const HostPath& outbox, const std::string& text) {
  std::vector<std::string> messages = waiting_messages(state, p, outbox);
  auto found = std::find(messages.rbegin(), messages.rend(), text);
  if (found == messages.rend()) return;
  messages.erase(std::next(found).base());
  write_outbox(p.io, outbox, messages);
}

bool deliver_waiting(RunState& state, Platform& p, const HostPath& outbox) {
  std::vector<std::string> waiting;
  try {
    waiting = waiting_messages(state, p, outbox);
  } catch (const BasicError& e) {
    state.posting_failure = e.error();
    tell_standard_error("the outbox " + outbox.str() + " cannot be read (error " + std::to_string(e.number()) +
                        ", " + error_text(e.number()) + "): its messages wait");
    return false;
  }
  if (waiting.empty()) return true;
  std::optional<MailLock> lock;
  try {
    HostPath import = p.fs.file_path(state.path(Setting::ImportFile), false);
    lock.emplace(p.io, lock_path_for(import));
    take(p, *lock);
    // Until the outbox tells what is in the import file, the lock stays: a later run
    // takes it over as stale and looks at how the import file ends again.
    auto tell_outbox = [&](const std::vector<std::string>& left, const Appended* appended) {
      try {
        write_outbox(p.io, outbox, left);
      } catch (const BasicError&) {
        try {
          if (!appended) throw;
          undo_append(p.io, import, *appended);
        } catch (const BasicError&) {
          lock->leave();
        }
        throw;
      }
    };
    if (lock->took_over_stale()) {
      // The job that left the lock died while appending the oldest message, maybe
      // halfway: a piece of it at the end of the file goes, and a whole one stays.
      int64_t cut = 0;
      AppendEnd end = append_end(p.io, import, waiting.front(), cut);
      if (end == AppendEnd::Cut) cut_off(p.io, import, cut);
      if (end == AppendEnd::Whole) {
        tell_outbox({waiting.begin() + 1, waiting.end()}, nullptr);
        waiting.erase(waiting.begin());
      }
    }
    while (!waiting.empty()) {
      SignalsHeld held;
      Appended appended = append_whole(p.io, import, waiting.front());
      tell_outbox({waiting.begin() + 1, waiting.end()}, &appended);
      waiting.erase(waiting.begin());
    }
  } catch (const BasicError& e) {
    state.posting_failure = e.error();
    if (lock && !lock->taken() && e.error() == Error::PermissionDenied)
      state.posting_failure_holder = lock->path().str() + " held by " + shown(lock->holder());
  }
  if (lock && lock->taken()) lock->release();
  return waiting.empty();
}

void append_to_import_file(const RunState& state, Platform& p, const std::string& text) {
  HostPath import = p.fs.file_path(state.path(Setting::ImportFile), false);
  MailLock lock(p.io, lock_path_for(import));
  take(p, lock);
  {
    SignalsHeld held;
    append_whole(p.io, import, text);
  }
  lock.release();
}

}  // namespace tarvo

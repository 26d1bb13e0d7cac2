// Directory walk: selection by kind byte, sender call and number above the scan pointer.
#include "scan/message_directory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "bbsmail/import_message.h"
#include "scan/extraction.h"
#include "dos/files.h"
#include "settings/progress_screen.h"
#include "settings/scan_pointer.h"
#include "basic/error.h"
#include "basic/number_form.h"
#include "basic/text.h"
#include "host/standard_error.h"

namespace tarvo {

bool plausible_kind(int kind) {
  return kind == 0 || kind == 'A' || kind == 'B' || kind == 'E' || kind == 'P' || kind == 'T';
}

namespace {

int32_t record_number(std::string_view bytes, const RecordLayout& layout) {
  uint64_t raw = 0;
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data()) + layout.number_offset;
  if (layout.number_width == 4)  // the usual layout's, taken in one step
    raw = uint64_t{at[0]} | uint64_t{at[1]} << 8 | uint64_t{at[2]} << 16 | uint64_t{at[3]} << 24;
  else
    for (int i = layout.number_width - 1; i >= 0; --i) raw = raw << 8 | at[i];
  int64_t number = layout.number_width == 4 ? static_cast<int32_t>(static_cast<uint32_t>(raw))
                                            : static_cast<int64_t>(raw);
  if (number < INT32_MIN || number > INT32_MAX) fail(Error::Overflow);
  return static_cast<int32_t>(number);
}

}  // namespace

DirRecord decode_record(std::string_view bytes, const RecordLayout& layout) {
  DirRecord r;
  r.kind = bytes[0];
  r.number = record_number(bytes, layout);
  std::string_view field = bytes.substr(static_cast<size_t>(layout.sender_offset), 7);
  size_t nul = 0;  // seven bytes at most: looked at one by one
  while (nul < field.size() && field[nul] != '\0') ++nul;
  if (nul < field.size()) r.sender.assign(field.data(), nul);
  return r;
}

std::string message_file_name(int32_t number) {
  std::string name = "M_000000.MES";
  if (number >= 0 && number <= 999999) {  // nearly every message: its digits over the zeros
    for (size_t at = 7; number > 0; --at, number /= 10) name[at] = static_cast<char>('0' + number % 10);
    return name;
  }
  std::string digits = std::to_string(number);
  if (digits.size() > 8) fail(Error::IllegalFunctionCall);
  // The digits take the place of as many characters of M_000000 from its end.
  name.replace(8 - digits.size(), digits.size(), digits);
  return name;
}

namespace {

RecordLayout layout_of(Platform& p, const DosPath& path) {
  p.files.open(kMainChannel, path, Mode::Random, 1);
  int64_t length = p.files.length(kMainChannel);
  std::optional<std::string> force = p.env.variable("TARVO_DIRMES_RECORD");
  RecordLayout layout = choose_layout(length, force, [&](int64_t offset) {
    return static_cast<unsigned char>(p.files.record(kMainChannel, offset + 1)[0]);
  });
  p.files.close(kMainChannel);
  return layout;
}

}  // namespace

DosPath message_directory_path(const RunState& state) {
  return DosPath(text::left(state.setting(Setting::MailDir), 1) + ":\\FBB\\SYSTEM\\DIRMES.SYS");
}

DirectorySummary summarize_directory(Platform& p, const DosPath& path) {
  DirectorySummary summary{layout_of(p, path)};
  p.files.open(kMainChannel, path, Mode::Random, summary.layout.length);
  summary.records = p.files.length(kMainChannel) / summary.layout.length;
  if (summary.records > 0)
    summary.last_number = decode_record(p.files.record(kMainChannel, summary.records), summary.layout).number;
  p.files.close(kMainChannel);
  return summary;
}

namespace {

// The BBS adds records in number order: walking back from the end, the records above the
// pointer end at the first one at or below it, and nothing before that is new. That one
// must stand in order with the record before it too; records seen out of number order on
// the way back (a directory put together by hand or by a tool) send the scan through the
// whole directory, as a directory in no order needs.
int64_t first_new_record(const RunState& state, Platform& p, int64_t count, const RecordLayout& layout) {
  constexpr int64_t kStep = 256;  // records looked at a read, within one block of Files::record
  int64_t after = INT64_MAX;     // the number of the record behind the one looked at
  int64_t first_new = 0;         // found, once the record before it is in order too
  for (int64_t high = count; high >= 1;) {
    int64_t low = std::max<int64_t>(1, high - kStep + 1);
    p.files.record(kMainChannel, low);  // the block from low on holds the whole step
    for (int64_t position = high; position >= low; --position) {
      int32_t number = record_number(p.files.record(kMainChannel, position), layout);
      if (number >= after) return 1;
      if (first_new != 0) return first_new;
      if (number <= state.scan_pointer) first_new = position + 1;
      after = number;
    }
    high = low - 1;
  }
  return first_new != 0 ? first_new : 1;
}

}  // namespace

ScanFindings scan_message_base(RunState& state, Platform& p, const PartReference& earlier) {
  DosPath path = message_directory_path(state);
  state.current_item = path.text();
  RecordLayout layout = layout_of(p, path);
  p.files.open(kMainChannel, path, Mode::Random, layout.length);
  int64_t count = p.files.length(kMainChannel) / layout.length;
  ScanFindings result;
  std::vector<Collected> in_message;
  // the number of the last record, where the next scan starts, however few were read
  result.last_number = count > 0 ? decode_record(p.files.record(kMainChannel, count), layout).number : 0;
  for (int64_t position = first_new_record(state, p, count, layout); position <= count; ++position) {
    DirRecord r = decode_record(p.files.record(kMainChannel, position), layout);
    if (r.kind == 0 || r.sender == state.setting(Setting::BbsCall) || r.number <= state.scan_pointer) continue;
    std::string name = message_file_name(r.number);
    state.current_item = name;
    show(p.screen, Progress::Message, name);
    // The folder is MAIL and the number's last digit, which the name ends in before ".MES".
    const std::string& mail = state.setting(Setting::MailDir);
    state.current_item.clear();
    state.current_item.reserve(mail.size() + 6 + name.size());
    state.current_item.append(mail).append("\\MAIL").append(1, name[7]).append("\\").append(name);
    try {
      in_message.clear();
      extract_message(state, p, DosPath(state.current_item), r.sender, in_message);
      for (const Collected& c : in_message) result.add(c);
    } catch (const BasicError& e) {
      // What a station wrote would stop every later run at this very message: the run
      // still fails, but the pointer goes past the message. A failure of the machine
      // keeps it where it was, for the next run to do it all again.
      if (e.error() != Error::IllegalFunctionCall && e.error() != Error::BadFileName) throw;
      state.passed_over = "Message #" + printed(r.number) + "from " + r.sender + " was passed over";
      int section = state.section;
      state.section = 5;
      // The senders of the parts before it go past with the pointer, never without it.
      PartReference kept = earlier;
      for (const Collected& c : in_message) result.add(c);  // those before the failure
      kept.merge(ScanFindings(result), p.clock.now().seconds);
      save_part_reference(state, p, kept);
      save_scan_pointer(state, p, r.number);
      state.section = section;
      throw;
    }
  }
  return result;
}

void advance_scan_pointer(RunState& s, Platform& p, int32_t last_number) {
  if (last_number >= s.scan_pointer) {
    save_scan_pointer(s, p, last_number);
    return;
  }
  std::string said = "the message directory ends at message " + std::to_string(last_number) +
                     ", below the scan pointer " + std::to_string(s.scan_pointer) +
                     ": the pointer was kept; to scan from another number, put it into " +
                     s.setting(Setting::JobDir) + "\\TARVO.PTR";
  tell_standard_error(said);
  post(s, p, to_sysop(s, "*** TARVO WARNING : SCAN POINTER ***",
                      {"", "Hello " + s.setting(Setting::SysopName) + ",", "",
                       "Found on " + p.clock.date_text() + " " + p.clock.time_text(),
                       "The last message is #" + printed(last_number) + "below the scan pointer" +
                           printed(s.scan_pointer) + "in TARVO.PTR.",
                       "The pointer was kept. To scan from another number, put it into TARVO.PTR.", ""}));
}

}  // namespace tarvo

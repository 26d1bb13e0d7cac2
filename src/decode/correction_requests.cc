// ERR files matched to senders through the part reference file, then deleted.
#include "decode/correction_requests.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "dos/dos_name.h"
#include "bbsmail/copied_lines.h"
#include "bbsmail/import_message.h"
#include "dos/files.h"
#include "basic/text.h"
#include "settings/progress_screen.h"
#include "dos/file_system.h"
#include "basic/text.h"

namespace tarvo {

bool is_error_report(const std::string& err_name, const std::vector<std::string>& first_lines) {
  if (first_lines.size() < 2) return false;
  const std::string& first_line = first_lines[0];
  const std::string& second_line = first_lines[1];
  const std::string start = " go_text. ";
  return first_line.compare(0, start.size(), start) == 0 &&
         text::upper(text::trim_trailing(first_line.substr(start.size()))) == text::upper(err_name) &&
         second_line.compare(0, 19, "7PLUS error report:") == 0;
}

namespace {

// The ERR file's lines when it is the decoder's error report for that file; none when it
// is some other file of that name (a station's file decoded as EVIL.ERR, for one).
std::optional<std::vector<std::string>> error_report_lines(const RunState& state, Platform& p,
                                                          const std::string& err_name) {
  std::vector<std::string> lines;
  p.files.open(kCopyChannel, state.path(Setting::DecodedDir) / err_name, Mode::Input);
  while (lines.size() < 2 && !p.files.at_end(kCopyChannel))
    lines.push_back(p.files.read_line(kCopyChannel));
  if (!is_error_report(err_name, lines)) {
    p.files.close(kCopyChannel);
    return std::nullopt;
  }
  while (!p.files.at_end(kCopyChannel)) lines.push_back(p.files.read_line(kCopyChannel));
  p.files.close(kCopyChannel);
  return lines;
}

// `answered` records the report as made; it runs before the report is delivered, so a
// kill never leaves a delivered report unrecorded to be made again.
bool post_error_report(RunState& state, Platform& p, const std::string& err_name,
                       const std::string& sender, const std::function<void()>& answered) {
  auto err_lines = error_report_lines(state, p, err_name);
  if (!err_lines) return false;  // deleted with the others, unanswered
  const std::string& bbs = state.setting(Setting::BbsCall);
  Message report{sender, bbs, "Error report : " + text::visible(err_name),
                 {"", "Hello OM,", "", "Please be so kind to send a correction file to :",
                  bbs + " @ " + bbs, ""}};
  for (const std::string& line : *err_lines) append_copied_line(report.body, line);
  report.body.push_back("");
  report.body.push_back("73's from " + bbs + "_BBS");
  count_one(state.error_report_count);
  post_once(state, p, report, answered);
  state.record.asked.push_back({err_name, sender});
  show(p.screen, Progress::ErrorReportSent, err_name + " to " + sender);
  return true;
}

}  // namespace

void send_error_reports(RunState& state, Platform& p, PartReference& ref,
                        const std::vector<LostPartRequest>& requests) {
  // A run may answer thousands of ERR files: each finds its sender, its file and its
  // request in one look, the first of its name as the reference's own lookups find them.
  // Only the ERR files' names are held: the reference may wait for thousands of files
  // that have none.
  const std::vector<ListedFile> errs = list_files(p.fs, state.path(Setting::DecodedDir) / "*.ERR");
  struct Found {
    std::optional<std::string> owed;  // the first sender pending for the base
    FileRecord* file = nullptr;
    const LostPartRequest* request = nullptr;
  };
  std::unordered_map<std::string, Found> by_base;
  for (const ListedFile& err : errs) by_base.try_emplace(text::upper(std::string(dos::base_of(err.name))));
  auto found_for = [&](const std::string& base) -> Found* {
    if (by_base.empty()) return nullptr;
    auto known = by_base.find(text::upper(base));
    return known == by_base.end() ? nullptr : &known->second;
  };
  for (const PendingSender& s : ref.pending)
    if (Found* f = found_for(s.base); f && !f->owed) f->owed = s.sender;
  for (FileRecord& file : ref.files)
    if (Found* f = found_for(file.base); f && !f->file) f->file = &file;
  for (const LostPartRequest& r : requests)
    if (Found* f = found_for(r.base); f && !f->request) f->request = &r;
  for (const ListedFile& err : errs) {
    const std::string& err_name = err.name;
    state.current_item = err_name;
    std::string base(dos::base_of(err_name));
    Found& known = by_base.at(text::upper(base));
    const LostPartRequest* request = known.request;
    FileRecord* file = known.file;
    std::optional<std::string> sender = known.owed;
    if (!sender && request && file && !file->senders.empty()) sender = file->senders.front();
    if (!sender) continue;
    // Saved once a report: one recorded only at the end would be made again, after a kill,
    // for every report already in the outbox.
    post_error_report(state, p, err_name, *sender, [&] {
      ref.answered(base);
      known.owed.reset();
      if (request && file) mark_asked(*file, *request, p.clock.now().seconds);
      save_part_reference(state, p, ref);
    });
  }
  ref.pending.clear();  // every ERR file there was has been answered
  save_part_reference(state, p, ref);
}

void delete_error_files(const RunState& state, Platform& p) {
  p.run_command("DEL " + (state.path(Setting::DecodedDir) / "*.ERR").text());
}

}  // namespace tarvo

// Job results: fixed labels, numbers in printed-number form, free space asked afresh; then
// the files of the run by name.
#include "job/results.h"

#include <optional>

#include "bbsmail/import_message.h"
#include "dos/files.h"
#include "host/clock.h"
#include "host/disk_free.h"
#include "host/host_probe.h"
#include "host/whole_append.h"
#include "host/whole_file.h"
#include "basic/number_form.h"
#include "basic/text.h"

namespace tarvo {

namespace {

// In the block's own style: the value begins in column 30.
std::string label(const std::string& text) { return text + text::blanks(27 - static_cast<int>(text.size())) + ": "; }

std::string shown(const std::string& words) { return text::without_controls(words, 80); }

template <typename T, typename Line>
void named(std::vector<std::string>& lines, const std::string& what, const std::vector<T>& items,
           Line line) {
  size_t n = 0;
  for (const T& item : items) {
    if (n++ == kNamedPerKind) break;
    lines.push_back(label(what) + line(item));
  }
  if (items.size() > kNamedPerKind)
    lines.push_back(text::blanks(29) + "and " + std::to_string(items.size() - kNamedPerKind) +
                    " more");
}

}  // namespace

std::vector<std::string> results_block(const RunState& state, Platform& p) {
  std::vector<std::string> lines = {
      "Tarvo job results as of    :  " + p.clock.date_text(),
      "Tarv was started at        :  " + state.start_time,
      "Job done at                :  " + p.clock.time_text(),
      "Start scanning message #   : " + printed(state.start_pointer),
      "End scanning message #     : " + printed(state.scan_pointer),
      "Total messages scanned     : " +
          printed(static_cast<int64_t>(state.scan_pointer) - state.start_pointer),
      "Number of 7+ files found   : " + printed(state.part_count),
      "Number of COR files found  : " + printed(state.correction_count),
      // "sended" is the system's own spelling, kept byte for byte like every text here
      "Number of ERR files sended : " + printed(state.error_report_count),
      "Number of deleted files    : " + printed(state.deleted_count),
      "Free disk space after job  : " + printed(free_kilobytes(p.disk.free_space())) +
          "KBytes",
  };
  if (state.virus_flag) {
    lines.push_back("");
    lines.push_back("CHECK SCAN.LOG , VIRUS DETECTED IN EXE-DIR !!!\a");
  }
  std::vector<std::string> names = named_lines(state.record);
  if (!names.empty()) {
    lines.push_back("");
    lines.insert(lines.end(), names.begin(), names.end());
  }
  return lines;
}

std::vector<std::string> named_lines(const RunRecord& r) {
  std::vector<std::string> lines;
  named(lines, "Decoded complete", r.decoded, [](const DecodedFile& f) {
    return shown(f.name) + ", " + std::to_string(f.size) + " bytes" +
           (f.sender.empty() ? "" : ", from " + shown(f.sender));
  });
  named(lines, "Still incomplete", r.waiting, [](const WaitingFile& f) {
    return shown(f.name) + " lacks " + shown(f.lacks) + ", since " + f.since;
  });
  named(lines, "Not decoded", r.not_decoded, [](const std::string& name) {
    return shown(name) + ": the decoder left no file and no ERR file";
  });
  named(lines, "Correction asked", r.asked, [](const CorrectionAsked& a) {
    return shown(a.err_name) + " to " + shown(a.station);
  });
  named(lines, "Part purged", r.purged, [](const PurgedPart& part) {
    return shown(part.name) + ", " + std::to_string(part.age_days) +
           (part.age_days == 1 ? " day old" : " days old");
  });
  if (r.virus == VirusCheck::NotChecked)
    lines.push_back(label("Virus check") + "NOT DONE, " + shown(r.not_checked_reason));
  return lines;
}

bool something_happened(const RunState& state) {
  const RunRecord& r = state.record;
  return !r.decoded.empty() || state.error_report_count > 0 || state.deleted_count > 0 ||
         r.virus != VirusCheck::Clean || state.kept_postings > 0;
}

void write_job_log(RunState& state, Platform& p) {
  std::vector<std::string> block = results_block(state, p);
  std::string block_text;
  for (const std::string& line : block) block_text += line + "\r\n";
  std::string log;
  if (std::string protection = p.commands.protection(); !protection.empty()) log += protection + "\r\n";
  log += block_text;
  // Which program its limits stopped, and why: the run went on without its work.
  std::vector<std::string> stopped = p.commands.stopped();
  if (!stopped.empty()) log += "\r\n";
  for (const std::string& line : stopped) log += line + "\r\n";
  // The log is made again by every run, and the history is a log too: no later run acts
  // on either, so neither is synced as a run adds to it (a run with nothing new paid a
  // sync for that, the longest step it took). A crash may cost the newest runs' blocks;
  // the rewrite that drops the oldest runs is synced, so it never costs the older ones.
  state.on_own_file("tarvo.log", [&] {
    p.files.save_whole(state.path(Setting::JobDir) / "tarvo.log", log, Durability::Whole);
  });

  // The history: the runs' job logs one after the other, the oldest dropped whole.
  const DosPath history = state.path(Setting::JobDir) / "tarvo.his";
  // A run's block is added at its end while the bound allows; only a history that would
  // pass it is read and written anew without its oldest runs, so a run does not copy
  // megabytes of earlier runs every half hour.
  state.on_own_file("tarvo.his", [&] {
    const HostPath host = p.fs.file_path(history, false);
    if (auto length = regular_file_length(p.io, host); length && *length + block_text.size() <= kHistoryBytes) {
      add_to_file(p.io, host, block_text, Durability::Whole);
      return;
    }
    std::string text = read_whole(p.io, host, LastLink::Refuse).value_or("");
    p.files.save_whole(history, kept_runs(text + block_text, kHistoryBytes));
  });
}

std::string kept_runs(const std::string& history, size_t most) {
  static const std::string kRunStart = "\r\nTarvo job results as of    :  ";
  size_t from = 0;
  while (history.size() - from > most) {
    size_t next = history.find(kRunStart, from);
    if (next == std::string::npos) return "";  // the newest run alone is too big: none fits
    from = next + 2;
  }
  return history.substr(from);
}

void post_job_report(RunState& state, Platform& p) {
  std::string wanted = text::upper(text::left(state.setting(Setting::JobReport), 1));
  if (wanted != "Y" && !(wanted == "A" && something_happened(state))) return;
  std::string title = "TARVO Job Report " + p.clock.date_text();
  std::vector<std::string> body = results_block(state, p);
  body.push_back("");
  body.push_back("73's from TARVO-server @ " + state.setting(Setting::BbsCall));
  post(state, p, to_sysop(state, title, body));
}

std::vector<std::string> run_summary(const RunState& state) {
  const RunRecord& r = state.record;
  std::vector<std::string> lines;
  auto count = [](size_t n, const char* what) { return std::to_string(n) + " " + what; };
  lines.push_back("TARVO: " + std::to_string(static_cast<int64_t>(state.scan_pointer) - state.start_pointer) +
                  " message numbers scanned, " + count(static_cast<size_t>(state.part_count), "part(s)") + " and " +
                  count(static_cast<size_t>(state.correction_count), "correction file(s)") + " collected");
  lines.push_back("  " + count(r.decoded.size(), "decoded") + ", " + count(r.waiting.size(), "incomplete") +
                  ", " + count(r.asked.size(), "correction request(s)") + ", " +
                  count(r.purged.size(), "part(s) purged"));
  for (const std::string& line : named_lines(r)) lines.push_back("  " + line);
  if (state.virus_flag) lines.push_back("  VIRUS FOUND: see SCAN.LOG");
  if (state.kept_postings > 0)
    lines.push_back("  " + std::to_string(state.kept_postings) + " message(s) wait in the outbox");
  return lines;
}

}  // namespace tarvo

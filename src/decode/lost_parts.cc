// Lost-part requests: which files are due, and whether the decoder can make their ERR files.
#include "decode/lost_parts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "basic/number_rule.h"
#include "dos/command.h"
#include "host/whole_file.h"
#include "basic/text.h"

namespace tarvo {

namespace {

// Turns one listing of the parts directory and the part reference into a plan: which incomplete
// files the decoder runs on, and from which part. plan_lost_parts reads the waiting time, then
// gives the same listing to due_requests and starts_without_first_part, which both group it by
// base name. Running the decoder to learn whose it is comes last, when there is something to plan,
// and a wrong answer empties the plan. due_requests also updates the record as it goes. mark_asked
// stores the list of missing parts that the next due_requests compares as text, so its spelling
// and order must stay stable.
std::string hex2(int n) {
  const char* digits = "0123456789ABCDEF";
  return {digits[n / 16], digits[n % 16]};
}

// What the listing holds of one file: its part files by number and its newest change.
struct OnDisk {
  // With upper-case digits the text order of the keys is the number order, so begin() is the
  // lowest part there, the one the decoder starts from.
  std::map<std::string, std::string> parts;  // "01" -> the listed name
  int64_t newest = 0;
};

std::map<std::string, OnDisk> files_on_disk(const std::vector<DirEntry>& parts_dir) {
  std::map<std::string, OnDisk> disk;
  for (const DirEntry& e : parts_dir) {
    size_t point = e.name.find('.');
    if (point == std::string::npos) continue;
    std::string base = e.name.substr(0, point), ext = e.name.substr(point + 1);
    bool part = ext.size() == 3 && ext[0] == 'P' && std::isxdigit(static_cast<unsigned char>(ext[1])) &&
                std::isxdigit(static_cast<unsigned char>(ext[2])) && ext != "P00";
    bool correction = !ext.empty() && ext[0] == 'C';
    if (!part && !correction) continue;
    // A correction makes an entry too, with no parts in it, so callers must test parts for empty
    // before begin(). It also counts for the newest change: a correction from an hour ago restarts
    // the wait of parts that are days old.
    OnDisk& d = disk[base];
    if (part) d.parts[ext.substr(1)] = e.name;
    d.newest = std::max<int64_t>(d.newest, e.changed);
  }
  return disk;
}

bool own_decoder(const RunState& state, Platform& p) {
  // The answer goes through a file in the job directory, removed again whatever it says. One that
  // cannot be read counts as another decoder's.
  DosPath answer = state.path(Setting::JobDir) / "TARVO.VER";
  p.run_command("7plus --version > " + command_word(answer.text()));
  auto text = read_whole(p.io, p.fs.file_path(answer, false));
  p.files.remove_if_present(answer);
  return text && text->rfind(kOwnDecoderMark, 0) == 0;
}

}  // namespace

std::vector<LostPartRequest> due_requests(PartReference& ref, const std::vector<DirEntry>& parts_dir,
                                          int64_t now, int64_t wait_seconds) {
  std::vector<LostPartRequest> due;
  if (wait_seconds <= 0) return due;
  std::map<std::string, OnDisk> disk = files_on_disk(parts_dir);
  // Each record finds its files in one look, thousands of them waiting: by the name in
  // upper case, the first in the listing's order of the names that differ only in case.
  std::unordered_map<std::string, const OnDisk*> by_name;
  by_name.reserve(disk.size());
  for (const auto& [base, d] : disk) by_name.emplace(text::upper(base), &d);
  for (FileRecord& f : ref.files) {
    auto found = by_name.find(text::upper(f.base));
    if (found == by_name.end() || found->second->parts.empty()) continue;
    const OnDisk& d = *found->second;
    // Set before the tests below, so the record learns the newest arrival of a file that is
    // complete or not yet due as well.
    f.newest = d.newest;
    std::string missing;
    for (int n = 1; n <= f.total; ++n)
      if (!d.parts.count(hex2(n))) missing += (missing.empty() ? "" : " ") + hex2(n);
    if (missing.empty() || now - f.newest < wait_seconds) continue;
    // With 3 parts and only 01 there, "02 03" is asked for. Once 02 arrives the list is "03",
    // which no longer matches, so only the age of the newest part holds the next request back.
    if (f.asked_for == missing && now - f.asked_at < wait_seconds) continue;
    due.push_back({f.base, d.parts.begin()->second, missing});
  }
  return due;
}

std::vector<std::string> starts_without_first_part(const PartReference& ref,
                                                   const std::vector<DirEntry>& parts_dir) {
  std::vector<std::string> starts;
  std::map<std::string, OnDisk> disk = files_on_disk(parts_dir);
  std::unordered_set<std::string> owed;
  for (const PendingSender& s : ref.pending) owed.insert(text::upper(s.base));
  for (const auto& entry : disk) {
    const OnDisk& d = entry.second;
    // Corrections alone give the decoder nothing to start from, and a file with part 01 is already
    // run as a first part.
    if (d.parts.empty() || d.parts.count("01")) continue;
    if (owed.count(text::upper(entry.first))) starts.push_back(d.parts.begin()->second);
  }
  return starts;
}

int64_t lost_part_wait(const RunState& state) {
  double hours = number_value(state.setting(Setting::LostPartHours));
  // Written as a negation so that a NaN also gives 0. 1.5 hours gives 5400 seconds; a wait under
  // half a second rounds to 0 and turns the requests off too.
  if (!(hours > 0)) return 0;
  double seconds = std::min(hours * 3600.0, 1e15);  // no waiting time overflows the clock's sums
  return static_cast<int64_t>(std::llround(seconds));
}

LostPartPlan plan_lost_parts(const RunState& state, Platform& p, PartReference& ref) {
  int64_t wait = lost_part_wait(state);
  if (wait == 0 || ref.files.empty()) return {};
  std::vector<DirEntry> listing = p.fs.list(state.path(Setting::PartsDir) / "*.*");
  LostPartPlan plan{due_requests(ref, listing, p.clock.now().seconds, wait), {}};
  // A file without its first part can be in both lists. The request wins, so the decoder runs on
  // it once, with the option.
  std::unordered_set<std::string> requested;
  for (const LostPartRequest& r : plan.requests) requested.insert(text::upper(r.part_file));
  for (const std::string& start : starts_without_first_part(ref, listing))
    if (!requested.count(text::upper(start))) plan.other_starts.push_back(start);
  if (plan.requests.empty() && plan.other_starts.empty()) return {};
  if (!own_decoder(state, p)) return {};
  return plan;
}

void mark_asked(FileRecord& file, const LostPartRequest& request, int64_t now) {
  file.asked_at = now;
  file.asked_for = request.missing;
}

}  // namespace tarvo

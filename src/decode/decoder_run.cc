// Decoder run: one 7plus command per first part, each run in the decoded-files directory.
#include "decode/decoder_run.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "dos/dos_name.h"
#include "basic/line_reading.h"
#include "basic/text.h"
#include "dos/files.h"
#include "dos/file_system.h"
#include "host/clock.h"
#include "host/host_probe.h"
#include "settings/progress_screen.h"

namespace tarvo {

namespace {

// The start of the first line of a file, however long that line is.
std::string first_line_start(Platform& p, const DosPath& path, size_t longest) {
  p.files.open(kCopyChannel, path, Mode::Input);
  LinePieces lines(p.files.input(kCopyChannel));
  std::string start;
  std::string_view piece;
  if (lines.start())
    while (start.size() < longest && lines.next(piece))
      start.append(piece.substr(0, longest - start.size()));
  p.files.close(kCopyChannel);
  return start;
}

bool hex_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
  });
}

// "part 3 (not arrived)" for every part of the file that has no part file.
template <typename Listed>
std::string missing_parts(const std::vector<Listed>& files, int parts) {
  std::vector<bool> here(static_cast<size_t>(parts) + 1, false);
  for (const Listed& e : files) {
    std::string ext = e.name.substr(e.name.find('.') + 1);
    if (ext.size() != 3 || ext[0] != 'P' || !hex_digits(ext.substr(1))) continue;
    int number = std::stoi(ext.substr(1), nullptr, 16);
    if (number >= 1 && number <= parts) here[static_cast<size_t>(number)] = true;
  }
  std::string missing;
  for (int n = 1; n <= parts; ++n)
    if (!here[static_cast<size_t>(n)])
      missing += (missing.empty() ? "" : ", ") + std::string("part ") + std::to_string(n) + " (not arrived)";
  return missing;
}

// Whether the base name (before the point) of a comes before that of b, letter case not
// counting.
bool base_before(std::string_view a, std::string_view b) {
  a = dos::base_of(a);
  b = dos::base_of(b);
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
  });
}

// The parts directory, read once for the section and held by base name: listing it for
// every first part made the section quadratic in the parts waiting. The decoder deletes
// only the parts and correction files of the file it decodes (-k), so after each command
// only that base's files are looked at again. A name a file, and the date of the files of
// the bases decoded, looked up when first asked for: thousands wait, few are decoded.
class PartsOnDisk {
 public:
  struct File {
    std::string name;
    std::time_t changed = 0;
  };

  PartsOnDisk(Platform& p, const DosPath& parts) : io_(p.fs.io()) {
    p.fs.list_paths(parts / "*.*", [&](const HostPath& host) {
      if (dir_.empty()) dir_ = host.dir();
      files_.push_back({std::string(host.name()), 0});
    });
    gone_.assign(files_.size(), false);
    dated_.assign(files_.size(), false);
    order_.resize(files_.size());
    for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(),
                     [&](uint32_t a, uint32_t b) { return base_before(files_[a].name, files_[b].name); });
  }

  // Whether a file of the listing is a first part, as "*.P01" lists them; its name.
  size_t size() const { return files_.size(); }
  std::optional<std::string> first_part(size_t file) const {
    std::string name = text::upper(files_[file].name);
    size_t point = name.find('.');
    if (point == std::string::npos || name.compare(point + 1, std::string::npos, "P01") != 0) return std::nullopt;
    return name;
  }
  // The files of a base still there, in the listing's order, their names in upper case.
  std::vector<File> of(const std::string& base) {
    std::vector<File> found;
    for (auto [at, end] = range(base); at != end; ++at) {
      if (gone_[*at]) continue;
      if (!dated_[*at]) {
        std::optional<std::time_t> changed = regular_file_changed(io_, dir_ / files_[*at].name);
        if (!changed) {
          gone_[*at] = true;
          continue;
        }
        files_[*at].changed = *changed;
        dated_[*at] = true;
      }
      found.push_back({text::upper(files_[*at].name), files_[*at].changed});
    }
    return found;
  }
  void recheck(const std::string& base) {
    for (auto [at, end] = range(base); at != end; ++at) {
      if (gone_[*at]) continue;
      gone_[*at] = !still_a_regular_file(io_, dir_ / files_[*at].name);
    }
  }
  bool has(const std::string& name) const {
    for (auto [at, end] = range(std::string(dos::base_of(name))); at != end; ++at)
      if (!gone_[*at] && text::upper(files_[*at].name) == name) return true;
    return false;
  }

 private:
  using Slot = std::vector<uint32_t>::const_iterator;
  std::pair<Slot, Slot> range(const std::string& base) const {
    auto less = [&](uint32_t a, const std::string& b) { return base_before(files_[a].name, b); };
    auto more = [&](const std::string& b, uint32_t a) { return base_before(b, files_[a].name); };
    return {std::lower_bound(order_.begin(), order_.end(), base, less),
            std::upper_bound(order_.begin(), order_.end(), base, more)};
  }

  FileIo& io_;
  HostPath dir_;
  std::vector<File> files_;      // each name as the host spells it
  std::vector<uint32_t> order_;  // the files by base name
  std::vector<bool> gone_;
  std::vector<bool> dated_;
};

}  // namespace

PartHeader read_part_header(const std::string& line) {
  PartHeader h;
  if (line.size() < 39 || line.compare(0, 7, " go_7+.") != 0) return h;
  std::string name = text::without_controls(line.substr(19, 12), 12);
  std::string size = text::trim_leading(line.substr(32, 7));
  if (name.empty() || name.find_first_of(" *?\\/:") != std::string::npos || size.empty() ||
      !std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return h;
  h.name = name;
  h.size = std::stoll(size);
  std::string parts = text::trim_leading(line.substr(15, 3));
  if (line.compare(11, 4, " of ") == 0 && !parts.empty() &&
      std::all_of(parts.begin(), parts.end(), [](char c) { return c >= '0' && c <= '9'; }))
    h.parts = std::stoi(parts);
  return h;
}

std::string lacking_parts(const std::vector<std::string>& err_lines) {
  std::string lacks;
  size_t i = 0;
  while (i < err_lines.size() && err_lines[i].compare(0, 20, "7PLUS error report: ") != 0) ++i;
  int part = -1, lines = 0;
  auto done = [&] {
    if (part < 0) return;
    lacks += (lacks.empty() ? "" : ", ") + std::string("part ") + std::to_string(part) + " (" +
             std::to_string(lines) + (lines == 1 ? " line)" : " lines)");
    part = -1;
  };
  for (++i; i < err_lines.size(); ++i) {
    std::string l = text::trim_trailing(err_lines[i]);
    if (part < 0) {
      if (l.size() != 2 || !hex_digits(l)) break;  // the stamp: the list is over
      part = std::stoi(l, nullptr, 16);
      lines = 0;
      continue;
    }
    size_t at = 0;
    while (at < l.size()) {
      size_t end = std::min(l.find(' ', at), l.size());
      std::string n = l.substr(at, end - at);
      if (n == "FFF") {
        done();
        break;
      }
      if (n.size() == 3 && hex_digits(n)) ++lines;
      at = end + 1;
    }
  }
  done();
  return lacks;
}

namespace {

// One decoder run on one part, and what came of the file.
void decode_from(RunState& state, Platform& p, FileSenders& senders, PartsOnDisk& on_disk,
                 const std::string& name, bool ask_for_lost) {
  const DosPath parts = state.path(Setting::PartsDir);
  const DosPath decoded = state.path(Setting::DecodedDir);
  state.current_item = name;
  show(p.screen, Progress::DecodedPart, name);
  std::string base(dos::base_of(name));
  PartHeader header = read_part_header(first_line_start(p, parts / name, 80));
  if (header.name.empty()) header.name = base;
  // The oldest part says since when the file waits; read before the decoder deletes them.
  std::time_t oldest = 0;
  for (const auto& e : on_disk.of(base))
    if (e.name.compare(base.size(), 2, ".P") == 0 && (oldest == 0 || e.changed < oldest))
      oldest = e.changed;
  // A name may hold a blank; the decoder still gets it as one word, never as two.
  Reach reach;  // it reads and deletes parts, and writes the decoded file or its ERR file
  reach.read_write = {parts.text(), decoded.text()};
  std::string command = "7plus " + command_word((parts / name).text()) + " -y -k" +
                        (ask_for_lost ? std::string(" ") + kLostPartsOption : "") + " > NUL";
  // The decoder writes where it runs: the one time the job's current directory moves.
  p.fs.within(decoded, [&] { p.run_command(command, reach); });
  on_disk.recheck(base);

  RunRecord& r = state.record;
  if (!p.fs.list(decoded / (base + ".ERR")).empty()) {
    std::vector<std::string> err_lines;
    p.files.open(kCopyChannel, decoded / (base + ".ERR"), Mode::Input);
    while (err_lines.size() < 10000 && !p.files.at_end(kCopyChannel))
      err_lines.push_back(text::without_controls(p.files.read_line(kCopyChannel), 80));
    p.files.close(kCopyChannel);
    std::string lacks = lacking_parts(err_lines);
    r.waiting.push_back({header.name, lacks.empty() ? "see " + base + ".ERR" : lacks,
                         oldest ? date_of(oldest) : "?"});
    show(p.screen, Progress::FileIncomplete);
  } else if (!on_disk.has(name) || !p.fs.list(decoded / header.name).empty()) {
    r.decoded.push_back({header.name, header.size, senders.of(base).value_or("")});
    show(p.screen, Progress::FileDecoded);
  } else if (std::string missing = missing_parts(on_disk.of(base), header.parts);
             !missing.empty()) {
    r.waiting.push_back({header.name, missing, oldest ? date_of(oldest) : "?"});
    show(p.screen, Progress::FileIncomplete);
  } else {
    r.not_decoded.push_back(name);
    show(p.screen, Progress::FileNotDecoded);
  }
}

bool is_first_part(const std::string& name) { return text::upper(name.substr(name.find('.') + 1)) == "P01"; }

}  // namespace

void decode_first_parts(RunState& state, Platform& p, const PartReference& ref, const LostPartPlan& plan) {
  std::unordered_set<std::string> requested;
  for (const LostPartRequest& r : plan.requests) requested.insert(text::upper(r.part_file));
  PartsOnDisk on_disk(p, state.path(Setting::PartsDir));
  FileSenders senders(ref);
  for (size_t file = 0; file < on_disk.size(); ++file)
    if (std::optional<std::string> first = on_disk.first_part(file))
      decode_from(state, p, senders, on_disk, *first, requested.count(*first) != 0);
  // The files whose first part never came: the decoder starts from the first one there.
  for (const LostPartRequest& r : plan.requests)
    if (!is_first_part(r.part_file)) decode_from(state, p, senders, on_disk, r.part_file, true);
  for (const std::string& start : plan.other_starts) decode_from(state, p, senders, on_disk, start, false);
}

}  // namespace tarvo

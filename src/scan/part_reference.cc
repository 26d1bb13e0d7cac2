// The part reference file: one quoted-field record a line, a kind letter first.
//   "R","PICTURE","DL1XYZ"                                   a sender owed a report
//   "F","PICTURE","3","01 03","1766620000","0",""            an incomplete file
//   "S","PICTURE","DL1XYZ"                                   one of that file's senders
#include "scan/part_reference.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "dos/dos_name.h"
#include "host/whole_file.h"
#include "basic/text.h"

namespace tarvo {

namespace {

// A double quote or a line end would split the record for its reader; neither belongs
// in a call or a file name, so they are left out.
void append_safe(std::string& out, std::string_view value) {
  for (char c : value)
    if (c != '"' && c != '\r' && c != '\n') out += c;
}

// One record, line end and all, in `line` (which keeps its room from record to record).
void record(std::string& line, std::initializer_list<std::string_view> fields) {
  line.clear();
  bool first = true;
  for (std::string_view f : fields) {
    line += first ? "\"" : ",\"";
    append_safe(line, f);
    line += '"';
    first = false;
  }
  line += "\r\n";
}

// Every record in turn, each handed to `out` as it is made.
template <class Out>
void each_record(const PartReference& ref, Out&& out) {
  std::string line;
  for (const PendingSender& s : ref.pending) {
    record(line, {"R", s.base, s.sender});
    out(std::string_view(line));
  }
  for (const FileRecord& f : ref.files) {
    record(line, {"F", f.base, std::to_string(f.total), f.parts, std::to_string(f.newest),
                  std::to_string(f.asked_at), f.asked_for});
    out(std::string_view(line));
    for (const std::string& sender : f.senders.list()) {
      record(line, {"S", f.base, sender});
      out(std::string_view(line));
    }
  }
}

std::vector<std::string> fields_of(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> fields;
  if (line.size() < 2 || line.front() != '"' || line.back() != '"') return fields;
  line = line.substr(1, line.size() - 2);
  size_t from = 0;
  for (;;) {
    size_t at = line.find("\",\"", from);
    fields.push_back(line.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return fields;
    from = at + 3;
  }
}

std::optional<int64_t> number_of(const std::string& text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// The words of a list, one blank apart however many stood between them.
std::string word_list(const std::string& text) {
  std::string list;
  size_t from = 0;
  while (from < text.size()) {
    size_t at = text.find(' ', from);
    if (at == std::string::npos) at = text.size();
    if (at > from) list.append(list.empty() ? "" : " ").append(text, from, at - from);
    from = at + 1;
  }
  return list;
}

// A part number joins the list of those received unless it is there.
void add_part(std::string& parts, const std::string& part) {
  for (size_t from = 0; from < parts.size();) {
    size_t at = parts.find(' ', from);
    if (at == std::string::npos) at = parts.size();
    if (parts.compare(from, at - from, part) == 0) return;
    from = at + 1;
  }
  parts.append(parts.empty() ? "" : " ").append(part);
}

// Case-insensitive lookup of the files by base name, the first of a name, in one look
// each: a table of record numbers, far smaller than a map of names for thousands of files.
// Record numbers found by a name in any letter case; the names are the records' own.
template <class NameOf>
class NameTable {
 public:
  NameTable(size_t names, NameOf name_of) : name_of_(name_of) {
    size_t size = 16;
    while (size < names * 2) size *= 2;
    slots_.assign(size, 0);
  }
  std::optional<size_t> find(const std::string& base) const {
    for (size_t i = home(base); slots_[i] != 0; i = (i + 1) & (slots_.size() - 1))
      if (same_name(name_of_(slots_[i] - 1), base)) return slots_[i] - 1;
    return std::nullopt;
  }
  // The record of that number, unless one of its name is there already.
  bool add(size_t number) {
    const std::string& base = name_of_(number);
    size_t i = home(base);
    for (; slots_[i] != 0; i = (i + 1) & (slots_.size() - 1))
      if (same_name(name_of_(slots_[i] - 1), base)) return false;
    slots_[i] = static_cast<uint32_t>(number + 1);
    return true;
  }

 private:
  size_t home(const std::string& base) const {
    size_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : base) h = (h ^ (c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c)) * 0x100000001b3ULL;
    return (h ^ (h >> 29)) & (slots_.size() - 1);
  }
  NameOf name_of_;
  std::vector<uint32_t> slots_;  // record number + 1; 0 is free
};


DosPath reference_path(const RunState& state) { return state.path(Setting::JobDir) / "tarvo.ref"; }

}  // namespace

void Senders::add(std::string_view call) {
  if (call.find('\0') != std::string_view::npos) return;
  for (size_t at = 0; at < calls_.size();) {
    size_t end = calls_.find('\0', at);
    if (std::string_view(calls_).substr(at, end - at) == call) return;
    at = end + 1;
  }
  calls_.append(call).push_back('\0');
}

std::vector<std::string> Senders::list() const {
  std::vector<std::string> calls;
  for (size_t at = 0; at < calls_.size();) {
    size_t end = calls_.find('\0', at);
    calls.push_back(calls_.substr(at, end - at));
    at = end + 1;
  }
  return calls;
}

bool same_name(const std::string& a, const std::string& b) { return text::upper(a) == text::upper(b); }


void ScanFindings::add(const Collected& c) {
  if (!c.part.empty()) parts.push_back({static_cast<uint32_t>(found.size()), c.total, c.part});
  found.push_back({c.base, c.sender});
}

void PartReference::merge(ScanFindings&& run, int64_t now) {
  // A run may collect thousands of parts: each finds its file by name in one look, the
  // first of that name as file() finds it.
  const std::vector<PendingSender>& found = run.found;
  auto file_name = [this](size_t i) -> const std::string& { return files[i].base; };
  NameTable<decltype(file_name)> by_name(files.size() + run.parts.size(), file_name);
  for (size_t i = 0; i < files.size(); ++i) by_name.add(i);
  {
    // The records are made room for at once: grown as they come, the list would hold its
    // old records and its new at the same time, twice what the run adds.
    auto part_name = [&](size_t i) -> const std::string& { return found[run.parts[i].found].base; };
    NameTable<decltype(part_name)> new_files(run.parts.size(), part_name);
    size_t more = 0;
    for (size_t i = 0; i < run.parts.size(); ++i)
      if (!by_name.find(part_name(i)) && new_files.add(i)) ++more;
    files.reserve(files.size() + more);
  }
  auto part = run.parts.begin();
  for (size_t i = 0; i < found.size(); ++i) {
    const PendingSender& c = found[i];
    const ScanFindings::Part* p = part != run.parts.end() && part->found == i ? &*part++ : nullptr;
    auto known = by_name.find(c.base);
    FileRecord* f = known ? &files[*known] : nullptr;
    if (!f) {
      if (!p) continue;  // a correction for no file waiting here has nothing to add to
      files.emplace_back();
      f = &files.back();
      f->base = c.base;
      by_name.add(files.size() - 1);
    }
    if (p) {
      add_part(f->parts, p->part);
      if (p->total > 0) f->total = p->total;
    }
    f->senders.add(c.sender);
    f->newest = std::max(f->newest, now);
  }
  std::vector<ScanFindings::Part>().swap(run.parts);
  // The senders found are owed their reports in the order found, after those owed before.
  if (pending.empty()) {
    pending = std::move(run.found);
  } else {
    pending.insert(pending.end(), std::make_move_iterator(run.found.begin()), std::make_move_iterator(run.found.end()));
    std::vector<PendingSender>().swap(run.found);
  }
}

std::optional<std::string> PartReference::pending_sender(const std::string& err_name) const {
  std::string base(dos::base_of(err_name));
  for (const PendingSender& s : pending)
    if (same_name(s.base, base)) return s.sender;
  return std::nullopt;
}

std::optional<std::string> FileSenders::of(const std::string& base) {
  if (!by_base_) {
    by_base_.emplace();
    // the first of each name, those owed a report before the files' own first senders
    for (const PendingSender& s : ref_.pending) by_base_->try_emplace(text::upper(s.base), s.sender);
    for (const FileRecord& f : ref_.files)
      if (!f.senders.empty()) by_base_->try_emplace(text::upper(f.base), f.senders.front());
  }
  auto known = by_base_->find(text::upper(base));
  if (known == by_base_->end()) return std::nullopt;
  return known->second;
}

void PartReference::answered(const std::string& base) {
  std::erase_if(pending, [&](const PendingSender& s) { return same_name(s.base, base); });
}

void PartReference::keep_only(const std::vector<std::string>& bases_with_parts) {
  std::unordered_set<std::string> kept;
  for (const std::string& b : bases_with_parts) kept.insert(text::upper(b));
  std::erase_if(files, [&](const FileRecord& f) { return kept.count(text::upper(f.base)) == 0; });
}

std::string format_reference(const PartReference& ref) {
  std::string text;
  each_record(ref, [&](std::string_view line) { text += line; });
  return text;
}

PartReference parse_reference(const std::string& text) {
  PartReference ref;
  std::unordered_map<std::string, size_t> by_name;  // the first file record of each name
  auto file = [&](const std::string& base) -> FileRecord* {
    auto known = by_name.find(text::upper(base));
    return known == by_name.end() ? nullptr : &ref.files[known->second];
  };
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> f = fields_of(text.substr(from, end - from));
    from = end + 1;
    if (f.size() == 3 && f[0] == "R") {
      ref.pending.push_back({f[1], f[2]});
    } else if (f.size() == 7 && f[0] == "F") {
      auto total = number_of(f[2]), newest = number_of(f[4]), asked = number_of(f[5]);
      if (!total || !newest || !asked || file(f[1])) continue;
      by_name.emplace(text::upper(f[1]), ref.files.size());
      ref.files.push_back({f[1], static_cast<int>(std::min<int64_t>(*total, 255)), word_list(f[3]), {},
                           *newest, *asked, f[6]});
    } else if (f.size() == 3 && f[0] == "S") {
      if (FileRecord* known = file(f[1])) known->senders.add(f[2]);
    }
  }
  return ref;
}

PartReference load_part_reference(RunState& state, Platform& p) {
  std::optional<std::string> text;
  // a link there could hand the scan any file of the host, and take its writes
  state.on_own_file("tarvo.ref", [&] { text = read_whole(p.io, p.fs.file_path(reference_path(state), false), LastLink::Refuse); });
  return text ? parse_reference(*text) : PartReference{};
}

void save_part_reference(const RunState& state, Platform& p, const PartReference& ref) {
  // Written record by record: the reference of thousands of files is never one text.
  if (ref.pending.empty() && ref.files.empty())
    p.files.remove_if_present(reference_path(state));
  else
    p.files.save_pieces(reference_path(state), [&](const Files::PieceWriter& write) { each_record(ref, write); });
}

void forget_finished_files(const RunState& state, Platform& p, PartReference& ref,
                           const std::vector<std::string>& bases_with_parts) {
  if (ref.files.empty()) return;
  size_t before = ref.files.size();
  ref.keep_only(bases_with_parts);
  if (ref.files.size() != before) save_part_reference(state, p, ref);
}

}  // namespace tarvo

// The decoder's stages.
#include "sevenplus/decode_stages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "sevenplus/cor_reader.h"
#include "sevenplus/failure.h"
#include "sevenplus/file_io.h"
#include "sevenplus/names.h"
#include "sevenplus/part_reader.h"

namespace sevenplus {
namespace {

// Turns part files and correction files into a decision about what to write, without touching the
// disk's output itself. The argument is split into directory, stem and extension, which together
// with the directory listing choose the file to read first and the names to look for after it.
// Assembling starts and fills one shared Assembly; corrections then put lines into that same
// object, so it must exist before they run. Faulty part files end the run by a Failure, while
// faulty correction files are only counted. The decision comes last, reads the Assembly and those
// counts, and returns plain values.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The mask keeps the text at two digits for any int; 10 gives "0a".
std::string hex2(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x", v & 0xFF);
  return buf;
}

// The cast is needed because a name byte above 0x7F may be a negative char, for which isxdigit is
// undefined.
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The order matters: the NUL cut comes first, then the separator cut, and only what is left is
// compared with the dot names, so "x/.." is refused just like "..". A name ending in a separator
// leaves nothing and gives "".
std::string plain_name(std::string n) {
  n = n.substr(0, n.find('\0'));
  auto sep = n.find_last_of("/\\");
  if (sep != std::string::npos) n.erase(0, sep + 1);
  if (n == "." || n == "..") return {};
  for (auto& c : n)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
  return n;
}

std::string plural(int n, const char* one, const char* more) {
  return std::to_string(n) + " " + (n == 1 ? one : more);
}

}  // namespace

// ---- finding the inputs ----------------------------------------------------------------

Listing::Listing(std::string dir, const std::vector<std::string>& names) : dir_(std::move(dir)) {
  for (const auto& n : names) names_.add(n);
}

// The path carries the spelling found in the directory, not the one asked for, so it can be opened
// on a case-sensitive disk.
std::string Listing::find(const std::string& name) const {
  auto found = names_.find(name);
  return found ? join_path(dir_, *found) : std::string();
}

// The index may answer with another letter case, so its hit is compared with the name asked for.
bool Listing::has(const std::string& exact_name) const {
  auto found = names_.find(exact_name);
  return found && *found == exact_name;
}

// Relies on `ext` being in lower case already. "p0a" gives 10, and "p00" gives 0, the same as no
// part number. The digit tests come before stoi, which would throw on other text.
int Argument::part() const {
  if (ext == "7pl") return 1;
  if (ext.size() == 3 && ext[0] == 'p' && is_hex(ext[1]) && is_hex(ext[2]))
    return std::stoi(ext.substr(1), nullptr, 16);
  return 0;
}

// "c00" is left out, in step with find_corrections, which counts from 1.
bool Argument::is_correction() const {
  return ext == "cor" || (ext.size() == 3 && ext[0] == 'c' && is_hex(ext[1]) && is_hex(ext[2]) && ext != "c00");
}

// "in/NAME.P02" gives dir "in", stem "NAME" and ext "p02". A point at the very start of the name
// does not open an extension, so ".p01" is all stem.
Argument argument(const std::string& path) {
  Argument a;
  a.path = path;
  auto slash = path.find_last_of('/');
  // For a file in the root the slash itself is kept, since "" would mean the current directory.
  a.dir = slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
  a.name = base_name(path);
  auto dot = a.name.rfind('.');
  a.stem = dot == std::string::npos || dot == 0 ? a.name : a.name.substr(0, dot);
  a.ext = dot == std::string::npos || dot == 0 ? "" : lower(a.name.substr(dot + 1));
  return a;
}

// The argument must exist exactly as typed, even when another file is then read in its place.
Start find_start(const Argument& arg, const Listing& dir) {
  const std::string where = arg.dir.empty() ? "." : arg.dir;
  if (!dir.has(arg.name)) {
    if (arg.is_correction()) throw Failure(kExitNotFound, "The correction file '" + arg.path + "' is not there.");
    throw Failure(kExitNotFound, "'" + arg.path + "' is not there.");
  }
  // A name that promises nothing is read as it is; the 0 switches off the part check in assemble.
  if (!arg.is_correction() && arg.part() == 0) return {arg.path, 0};
  if (auto p = dir.find(arg.stem + ".p01"); !p.empty()) return {p, 1};
  if (auto p = dir.find(arg.stem + ".7pl"); !p.empty()) return {p, 1};
  // Reached only when neither spelling of the first part is there.
  if (arg.part() > 0) return {arg.path, arg.part()};
  // Only a correction argument gets this far. The lowest part present is taken, counting from 2
  // because .p01 has just been tried.
  for (int n = 2; n <= kMaxParts; ++n)
    if (auto p = dir.find(arg.stem + ".p" + hex2(n)); !p.empty()) return {p, n};
  throw Failure(kExitNotFound, "No part of '" + arg.stem + "' (" + lower(arg.stem) + ".p01 ...) is in '" + where +
                                   "' for the correction file.");
}

// Compared in lower case because the listing ignores case; two spellings of one stem would only
// repeat every lookup.
std::vector<std::string> stems_of(const Argument& arg, const FileIdentity& id) {
  std::vector<std::string> stems{arg.stem};
  if (lower(std::string(name_stem(id.name))) != lower(arg.stem)) stems.emplace_back(name_stem(id.name));
  return stems;
}

// An earlier stem wins over a later one. A file of a single part is also accepted under .p01,
// besides the name part_file_name gives it.
std::string find_part(const std::vector<std::string>& stems, const Listing& dir, int part, int parts) {
  for (const auto& s : stems) {
    if (auto p = dir.find(part_file_name(s, part, parts)); !p.empty()) return p;
    if (parts == 1)
      if (auto p = dir.find(lower(s) + ".p01"); !p.empty()) return p;
  }
  return {};
}

std::vector<std::string> find_corrections(const std::vector<std::string>& stems, const Listing& dir,
                                          const Argument& arg) {
  std::vector<std::string> out;
  // The listing can turn up the argument again, and a path held twice would have its blocks
  // counted twice.
  auto add = [&](const std::string& p) {
    if (!p.empty() && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  };
  if (arg.is_correction()) add(arg.path);
  for (const auto& s : stems) {
    add(dir.find(s + ".cor"));
    for (int n = 1; n <= 0xFF; ++n) add(dir.find(s + ".c" + hex2(n)));
  }
  return out;
}

// ---- assembling the parts --------------------------------------------------------------

void assemble(LineReader& in, const std::string& path, int expected, std::optional<Assembly>& file,
              const FileIdentity* want) {
  // Unlike an unreadable correction file, an unreadable part file ends the run.
  if (!in.ok()) throw Failure(kExitNotFound, "Cannot read '" + path + "'.");
  PartScan scan = read_parts(in, file, want);
  switch (scan.fault) {
    case PartFault::None: break;
    case PartFault::NoStartLine:
      throw Failure(kExitNoStartLine, "'" + path + "' holds no 7PLUS header line (' go_7+.' at the start of a line).");
    case PartFault::HeaderCorrupt:
      throw Failure(kExitHeaderCorrupt, "A header line in '" + path + "' is damaged (" + scan.detail +
                                            "); the part must be sent again.");
    case PartFault::EighthBitStripped:
      throw Failure(kExitEighthBitStripped, "'" + path + "' has lost the eighth bit of its characters on the way; "
                                                "it must be received over an 8-bit clean path.");
  }
  // The scan reported no fault, yet no part has started the file.
  if (!file) throw Failure(kExitNoStartLine, "'" + path + "' holds no 7PLUS part.");
  // A part file found by its name must begin with the part its name promises.
  if (expected > 0 && (scan.parts.empty() || scan.parts.front() != expected)) {
    // An empty list means this file added no part to the one being assembled. Only the first part
    // found is compared, so a file may hold more parts after the promised one.
    std::string held = scan.parts.empty() ? "parts of another file" : "part " + std::to_string(scan.parts.front());
    throw Failure(kExitWrongPart, "'" + path + "' should hold part " + std::to_string(expected) + " but holds " + held + ".");
  }
}

// ---- applying corrections --------------------------------------------------------------

void apply_corrections(LineReader& in, const std::string& path, Assembly& file, Corrections& c) {
  // Corrections are optional, so the file is noted and the run goes on.
  if (!in.ok()) {
    c.unusable.push_back("'" + path + "' cannot be read as a file");
    return;
  }
  const std::size_t max_lines = static_cast<std::size_t>(total_lines(file.id().size));
  bool ours = false;
  int blocks = 0;
  // Each block passes three tests in turn: it belongs to this file, it is undamaged, and its time
  // stamp agrees. The first test that fails decides which counter goes up.
  read_corrections(in, max_lines, [&](const CorrectionBlock& b) {
    ++blocks;
    const FileIdentity& id = file.id();
    if (b.name != id.name || b.size != id.size || b.lines_per_part != id.lines_per_part) {
      ++c.foreign;
      return;
    }
    // Set before the remaining tests, so a file counts as used even if its blocks turn out damaged
    // or carry another stamp.
    ours = true;
    if (!b.ok) {
      ++c.damaged;
      return;
    }
    // Without a stamp from the parts there is nothing to compare, and the block is accepted.
    if (file.has_stamp && b.stamp != file.stamp) {
      ++c.other_stamp;
      return;
    }
    // A line is taken only if it decodes soundly and its own number matches the one the block
    // lists it under; otherwise it could land in the wrong place. `lines` counts what put accepts.
    for (const auto& l : b.lines) {
      CodeLine d = decode_code_line(l.code_line);
      if (d.ok() && d.line_in_part == l.line && file.put(l.part, d)) ++c.lines;
    }
  });
  c.blocks += blocks;
  if (ours) c.used.push_back(path);
  // Tests this file's own count, since `c.blocks` adds up all files so far.
  if (blocks == 0) c.unusable.push_back("'" + path + "' holds no correction");
}

// ---- deciding the outcome --------------------------------------------------------------

std::string output_name(const std::string& long_name, const std::string& dos_name) {
  if (auto n = plain_name(long_name); !n.empty()) return n;
  return plain_name(dos_name);
}

// Adding 0x40 gives the usual caret letter: 0x1B becomes "^[" and 0x07 "^G". Bytes above 0x7F pass
// unchanged.
std::string visible(const std::string& name) {
  std::string out;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20) {
      out += '^';
      out += static_cast<char>(c + 0x40);
    } else if (c == 0x7F) {
      out += "^?";
    } else {
      out += ch;
    }
  }
  return out;
}

// Call it after all parts and corrections are in. `rc` stays 0 only on the path for a complete
// file.
Outcome decide(const Assembly& file, const std::vector<int>& lost, const Corrections& cor,
               const DecodeChoices& choices) {
  Outcome o;
  const FileIdentity& id = file.id();
  const std::string title = visible(file.long_name.empty() ? id.name : file.long_name);
  o.report_file = lower(choices.stem) + ".err";

  std::string summary = title + ": " + std::to_string(id.size) + " bytes in " + plural(id.parts, "part", "parts") +
                        ", " + std::to_string(total_lines(id.size)) + " code lines";
  if (file.mended) summary += ", " + std::to_string(file.mended) + " mended";
  // Lines filled by corrections are no longer missing, so they are added back: 5 still missing and
  // 3 taken give "8 damaged or missing".
  if (int damaged = file.missing_count() + cor.lines) summary += ", " + std::to_string(damaged) + " damaged or missing";
  summary += ".";
  o.notes.push_back(summary);
  for (const auto& u : cor.unusable) o.notes.push_back("Not used: " + u + ".");
  if (cor.blocks)
    o.notes.push_back("Correction files: " + plural(cor.blocks, "block", "blocks") + ", " +
                      plural(cor.lines, "line", "lines") + " taken.");

  // A part without a file counts as lost only while every one of its lines is missing. Once a
  // correction has supplied a single line, it is treated as an ordinary damaged part.
  std::vector<int> still_lost;
  for (int p : lost)
    if (static_cast<int>(file.missing(p).size()) == file.lines_in_part(p)) still_lost.push_back(p);

  if (!file.complete()) {
    std::string names;
    for (int p : still_lost) names += (names.empty() ? "" : ", ") + part_file_name(choices.stem, p, id.parts);
    // Returns with the report at Leave, so an earlier error report stays as it is.
    if (!still_lost.empty() && !choices.ask_for_lost_parts) {
      o.rc = kExitNotFound;
      o.notes.push_back("Decoding " + visible(id.name) + " needs all its " + std::to_string(id.parts) +
                        " parts; missing: " + names + ".");
      return o;
    }
    if (!still_lost.empty())
      o.notes.push_back("Never received: " + names + "; the error report asks for all their lines.");
    // Tested before `blocks`, because a block with another stamp is counted there too and would
    // otherwise end in the wrong exit code.
    if (cor.other_stamp) {
      o.notes.push_back("A correction for " + visible(id.name) +
                        " was made from a file with another time stamp than the parts; it is not used.");
      o.rc = kExitStampDiffers;
    } else if (cor.blocks) {
      if (cor.damaged || cor.foreign)
        o.notes.push_back(std::to_string(cor.damaged + cor.foreign) + " correction block" +
                          (cor.damaged + cor.foreign == 1 ? " is" : "s are") + " damaged or for another file.");
      // Also the result when the blocks were sound but did not fill every gap.
      o.rc = kExitCorrectionNotUsable;
    } else {
      o.rc = kExitIncomplete;
    }
    // Asked for by name, a correction from another original is answered with its exit
    // code alone. Beside the parts it may be a leftover of an older file of this name, so
    // the lines still missing are listed all the same: otherwise nobody is ever asked.
    if (o.rc == kExitStampDiffers && choices.by_correction) {
      o.report = Outcome::Report::Remove;
    } else {
      o.report = Outcome::Report::Write;
      ErrorReport& r = o.err;
      r.report_name = upper_name(choices.stem, "ERR");
      r.name = id.name;
      r.long_name = file.long_name;
      r.lines_per_part = id.lines_per_part;
      r.size = id.size;
      r.stamp = file.stamp;
      // Parts without gaps get no entry.
      for (int p = 1; p <= id.parts; ++p)
        if (auto m = file.missing(p); !m.empty()) r.parts.push_back({p, std::move(m)});
      o.notes.push_back(plural(file.missing_count(), "line", "lines") + " still missing; '" + o.report_file +
                        "' lists them for a correction file.");
    }
    o.notes.push_back("Parts and correction files are kept for the next attempt.");
    return o;
  }

  o.output = output_name(file.long_name, id.name);
  if (o.output.empty()) throw Failure(kExitHeaderCorrupt, "The parts name no usable file name ('" + title + "').");
  const std::string& given = file.long_name.empty() ? id.name : file.long_name;
  // Compared with the raw name, so a cut path and a replaced control character are both announced.
  if (o.output != given)
    o.notes.push_back("The name '" + visible(given) + "' is no plain file name; writing '" + o.output + "'.");
  // A report left from an earlier, incomplete attempt no longer applies.
  o.report = Outcome::Report::Remove;
  return o;
}

}  // namespace sevenplus

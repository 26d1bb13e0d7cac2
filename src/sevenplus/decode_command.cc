// Decoding parts into the file they were made from, with the correction files beside them.
#include "sevenplus/decode_command.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "sevenplus/assembly.h"
#include "sevenplus/cor_reader.h"
#include "sevenplus/failure.h"
#include "sevenplus/file_io.h"
#include "sevenplus/line_reader.h"
#include "sevenplus/names.h"
#include "sevenplus/part_reader.h"
#include "sevenplus/reports.h"

namespace sevenplus {
namespace {

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string hex2(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02x", v & 0xFF);
  return buf;
}

// The files of a directory by their lower-case names, so that NAME.P02 and name.p02 are
// found alike.
class Directory {
 public:
  explicit Directory(const std::string& dir) : dir_(dir) {
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.empty() ? "." : dir.c_str()), closedir);
    if (!d) return;
    while (dirent* e = readdir(d.get())) names_.emplace(lower(e->d_name), e->d_name);
  }
  // The path of `name` in any letter case, or "".
  std::string find(const std::string& name) const {
    auto it = names_.find(lower(name));
    return it == names_.end() ? std::string() : join_path(dir_, it->second);
  }
  // Correction files of `stem`: stem.cor first, then stem.c01 .. stem.cff.
  std::vector<std::string> corrections(const std::string& stem) const {
    std::vector<std::string> out;
    std::string s = lower(stem);
    if (auto p = find(s + ".cor"); !p.empty()) out.push_back(p);
    for (int n = 1; n <= 0xFF; ++n)
      if (auto p = find(s + ".c" + hex2(n)); !p.empty()) out.push_back(p);
    return out;
  }

 private:
  std::string dir_;
  std::multimap<std::string, std::string> names_;
};

struct Argument {
  std::string path, dir, stem, ext;  // ext in lower case, without the point
  // The part a file of this name holds by its extension (.7pl 1, .pNN NN), else 0.
  static int part_of(const std::string& ext) {
    if (ext == "7pl") return 1;
    if (ext.size() == 3 && ext[0] == 'p' && std::isxdigit(static_cast<unsigned char>(ext[1])) &&
        std::isxdigit(static_cast<unsigned char>(ext[2])))
      return std::stoi(ext.substr(1), nullptr, 16);
    return 0;
  }
  bool is_correction() const {
    return ext == "cor" || (ext.size() == 3 && ext[0] == 'c' &&
                            std::isxdigit(static_cast<unsigned char>(ext[1])) &&
                            std::isxdigit(static_cast<unsigned char>(ext[2])) && ext != "c00");
  }
};

Argument argument(const std::string& path) {
  Argument a;
  a.path = path;
  auto slash = path.find_last_of('/');
  a.dir = slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
  std::string base = base_name(path);
  auto dot = base.rfind('.');
  a.stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
  a.ext = dot == std::string::npos || dot == 0 ? "" : lower(base.substr(dot + 1));
  return a;
}

// Reads one file of parts; a fault ends the run with its exit code.
PartScan read_part_file(const std::string& path, std::optional<Assembly>& file) {
  LineReader in(path);
  if (!in.ok()) throw Failure(kExitNotFound, "Cannot read '" + path + "'.");
  PartScan scan = read_parts(in, file);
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
  return scan;
}

// A part file found by its name must begin with the part its name promises.
void check_named_part(const std::string& path, const PartScan& scan, int part) {
  if (scan.parts.empty() || scan.parts.front() != part) {
    std::string held = scan.parts.empty() ? "parts of another file" : "part " + std::to_string(scan.parts.front());
    throw Failure(kExitWrongPart, "'" + path + "' should hold part " + std::to_string(part) + " but holds " + held + ".");
  }
}

// Writes `text` as `name` in the current directory by way of a new file renamed over it,
// so that a name already there (even a link to somewhere else) is replaced, never
// written through.
void replace_file(const std::string& name, std::string_view text, std::time_t mtime) {
  std::string tmp = ".7plus-XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) throw Failure(kExitWriteFailed, "Cannot write into the current directory.");
  struct Remove {
    std::string path;
    bool keep = false;
    ~Remove() {
      if (!keep) ::unlink(path.c_str());
    }
  } guard{tmp};
  std::size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::fchmod(fd, 0644);
  if (mtime >= 0) {
    timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::futimens(fd, times);
  }
  if (::close(fd) != 0) ok = false;
  if (!ok || std::rename(tmp.c_str(), name.c_str()) != 0)
    throw Failure(kExitWriteFailed, "Cannot write '" + name + "'.");
  guard.keep = true;
}

std::string plain_name(std::string n) {
  n = n.substr(0, n.find('\0'));
  auto sep = n.find_last_of("/\\");
  if (sep != std::string::npos) n.erase(0, sep + 1);
  if (n == "." || n == "..") return {};
  return n;
}

struct Corrections {
  std::vector<std::string> used;  // files holding a block of this file
  int blocks = 0, damaged = 0, foreign = 0, other_stamp = 0, lines = 0;
};

Corrections apply_corrections(const std::vector<std::string>& paths, Assembly& file) {
  Corrections c;
  const std::size_t max_lines = static_cast<std::size_t>(total_lines(file.id().size));
  for (const auto& path : paths) {
    LineReader in(path);
    bool ours = false;
    read_corrections(in, max_lines, [&](const CorrectionBlock& b) {
      ++c.blocks;
      FileIdentity id = file.id();
      if (b.name != id.name || b.size != id.size || b.lines_per_part != id.lines_per_part) {
        ++c.foreign;
        return;
      }
      ours = true;
      if (!b.ok) {
        ++c.damaged;
        return;
      }
      if (file.has_stamp && b.stamp != file.stamp) {
        ++c.other_stamp;
        return;
      }
      for (const auto& l : b.lines) {
        CodeLine d = decode_code_line(l.code_line);
        if (d.ok() && d.line_in_part == l.line && file.put(l.part, d)) ++c.lines;
      }
    });
    if (ours) c.used.push_back(path);
  }
  return c;
}

ErrorReport error_report(const Assembly& file, const std::string& stem) {
  ErrorReport r;
  r.report_name = upper_name(stem, "ERR");
  r.name = file.id().name;
  r.long_name = file.long_name;
  r.lines_per_part = file.id().lines_per_part;
  r.size = file.id().size;
  r.stamp = file.stamp;
  for (int p = 1; p <= file.id().parts; ++p)
    if (auto m = file.missing(p); !m.empty()) r.parts.push_back({p, std::move(m)});
  return r;
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace

bool holds_parts(const std::string& path) {
  LineReader in(path);
  std::string line;
  bool cut = false;
  while (in.next(line, cut))
    if (line.compare(0, 7, " go_7+.") == 0) return true;
  return false;
}

std::string output_name(const std::string& long_name, const std::string& dos_name) {
  if (auto n = plain_name(long_name); !n.empty()) return n;
  return plain_name(dos_name);
}

int decode_command(const Command& c) {
  const Argument arg = argument(c.file);
  const Directory dir(arg.dir);
  const bool by_name = arg.is_correction() || (Argument::part_of(arg.ext) > 1);

  // The first file read: the argument, or for a correction file or a later part, the
  // first part beside it.
  std::string first = arg.path;
  int first_part = Argument::part_of(arg.ext);
  if (arg.is_correction() && !file_exists(arg.path))
    throw Failure(kExitNotFound, "The correction file '" + arg.path + "' is not there.");
  if (by_name) {
    first = dir.find(arg.stem + ".p01");
    if (first.empty()) first = dir.find(arg.stem + ".7pl");
    if (first.empty())
      throw Failure(kExitNotFound, "The first part of '" + arg.stem + "' (" + lower(arg.stem) + ".p01) is not in '" +
                                       (arg.dir.empty() ? "." : arg.dir) + "'.");
    first_part = 1;
  } else if (!file_exists(arg.path)) {
    throw Failure(kExitNotFound, "'" + arg.path + "' is not there.");
  }

  std::optional<Assembly> file;
  std::vector<std::string> part_files{first};
  PartScan scan = read_part_file(first, file);
  if (first_part > 0) check_named_part(first, scan, first_part);
  if (!file) throw Failure(kExitNoStartLine, "'" + first + "' holds no 7PLUS part.");

  const FileIdentity id = file->id();
  std::vector<std::string> stems{arg.stem};
  if (lower(std::string(name_stem(id.name))) != lower(arg.stem)) stems.emplace_back(name_stem(id.name));
  std::vector<int> absent;
  std::set<std::string> read{first};
  for (int p = 1; p <= id.parts; ++p) {
    if (file->part_seen(p)) continue;
    std::string path;
    for (const auto& s : stems) {
      if (path.empty()) path = dir.find(part_file_name(s, p, id.parts));
      if (path.empty() && id.parts == 1) path = dir.find(lower(s) + ".p01");
    }
    if (path.empty() || read.count(path)) {
      absent.push_back(p);
      continue;
    }
    read.insert(path);
    part_files.push_back(path);
    PartScan s = read_part_file(path, file);
    check_named_part(path, s, p);
  }
  if (!absent.empty()) {
    std::string list;
    for (int p : absent) list += (list.empty() ? "" : ", ") + part_file_name(arg.stem, p, id.parts);
    throw Failure(kExitNotFound, "Decoding " + id.name + " needs all its " + std::to_string(id.parts) +
                                     " parts; missing in '" + (arg.dir.empty() ? "." : arg.dir) + "': " + list + ".");
  }

  const int damaged = file->missing_count();
  std::vector<std::string> cor_paths;
  for (const auto& s : stems)
    for (auto& p : dir.corrections(s))
      if (std::find(cor_paths.begin(), cor_paths.end(), p) == cor_paths.end()) cor_paths.push_back(p);
  if (arg.is_correction() && std::find(cor_paths.begin(), cor_paths.end(), arg.path) == cor_paths.end())
    cor_paths.insert(cor_paths.begin(), arg.path);
  Corrections cor = apply_corrections(cor_paths, *file);

  const std::string err_name = lower(arg.stem) + ".err";
  const std::string title = file->long_name.empty() ? id.name : file->long_name;
  std::printf("%s: %ld bytes in %d part%s, %d code lines", title.c_str(), id.size, id.parts, id.parts == 1 ? "" : "s",
              total_lines(id.size));
  if (file->mended) std::printf(", %d mended", file->mended);
  if (damaged) std::printf(", %d damaged or missing", damaged);
  std::printf(".\n");
  if (cor.blocks)
    std::printf("Correction files: %d block%s, %d line%s taken.\n", cor.blocks, cor.blocks == 1 ? "" : "s", cor.lines,
                cor.lines == 1 ? "" : "s");

  if (!file->complete()) {
    int rc;
    if (cor.other_stamp) {
      std::printf("A correction for %s was made from a file with another time stamp than the parts; it is not used.\n",
                  id.name.c_str());
      rc = kExitStampDiffers;
    } else if (cor.blocks) {
      if (cor.damaged || cor.foreign)
        std::printf("%d correction block%s damaged or for another file.\n", cor.damaged + cor.foreign,
                    cor.damaged + cor.foreign == 1 ? " is" : "s are");
      rc = kExitCorrectionNotUsable;
    } else {
      rc = kExitIncomplete;
    }
    // Asked for by name, a correction from another original is answered with its exit
    // code alone. Beside the parts it may be a leftover of an older file of this name, so
    // the lines still missing are listed all the same: otherwise nobody is ever asked.
    if (rc == kExitStampDiffers && arg.is_correction()) {
      remove_file(err_name);
    } else {
      replace_file(err_name, format_error_report(error_report(*file, arg.stem)), -1);
      std::printf("%d line%s still missing; '%s' lists them for a correction file.\n", file->missing_count(),
                  file->missing_count() == 1 ? "" : "s", err_name.c_str());
    }
    std::printf("Parts and correction files are kept for the next attempt.\n");
    return rc;
  }

  std::string out = output_name(file->long_name, id.name);
  if (out.empty()) throw Failure(kExitHeaderCorrupt, "The parts name no usable file name ('" + title + "').");
  if (out != file->long_name && !file->long_name.empty())
    std::printf("The long name '%s' is no plain file name; writing '%s'.\n", file->long_name.c_str(), out.c_str());
  if (!c.overwrite && file_exists(out))
    throw Failure(kExitOutputExists, "'" + out + "' is already there; -y replaces it.");
  // The old report goes first: the decoded file may bear its name.
  remove_file(err_name);
  if (c.kill)
    if (auto e = dir.find(err_name); !e.empty()) remove_file(e);
  std::time_t mtime = file->has_stamp ? stamp_time(file->stamp) : -1;
  replace_file(out, file->bytes(), mtime);
  std::printf("Decoded '%s', %ld bytes.\n", out.c_str(), id.size);
  if (c.kill) {
    // Where the parts lie in the current directory, one of them may share the decoded
    // file's name; that one is the decoded file now.
    struct stat written {};
    ::stat(out.c_str(), &written);
    auto remove_input = [&](const std::string& p) {
      struct stat st {};
      if (::stat(p.c_str(), &st) == 0 && st.st_dev == written.st_dev && st.st_ino == written.st_ino) return;
      remove_file(p);
    };
    for (const auto& p : part_files) remove_input(p);
    for (const auto& p : cor.used) remove_input(p);
    std::printf("Parts%s deleted.\n", cor.used.empty() ? "" : " and correction files");
  }
  return kExitOk;
}

}  // namespace sevenplus

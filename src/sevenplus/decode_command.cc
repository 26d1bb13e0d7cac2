// Decoding parts into the file they were made from, with the correction files beside them:
// the directory and the files are read here, the stages decide, and what they decide is
// written here.
#include "sevenplus/decode_command.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <set>

#include "sevenplus/decode_stages.h"
#include "sevenplus/durable_file.h"
#include "sevenplus/failure.h"
#include "sevenplus/file_io.h"
#include "sevenplus/line_reader.h"
#include "sevenplus/names.h"

namespace sevenplus {
namespace {

Listing read_listing(const std::string& dir) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.empty() ? "." : dir.c_str()), closedir);
  if (d)
    while (dirent* e = readdir(d.get())) names.emplace_back(e->d_name);
  return Listing(dir, names);
}

void read_part_file(const std::string& path, int expected, std::optional<Assembly>& file) {
  LineReader in(path);
  assemble(in, path, expected, file);
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

// Writes the decoded file, or the error report, and cleans up as the outcome says.
int carry_out(const Outcome& o, const Assembly& file, const Command& c, const Listing& dir,
              const std::vector<std::string>& part_files, const Corrections& cor) {
  for (const auto& n : o.notes) std::printf("%s\n", n.c_str());
  if (o.rc != kExitOk) {
    if (o.report == Outcome::Report::Write)
      replace_file(o.report_file, format_error_report(o.err));
    else if (o.report == Outcome::Report::Remove)
      remove_file(o.report_file);
    return o.rc;
  }
  if (!c.overwrite && file_exists(o.output))
    throw Failure(kExitOutputExists, "'" + o.output + "' is already there; -y replaces it.");
  // The old report goes first: the decoded file may bear its name.
  remove_file(o.report_file);
  if (c.kill)
    if (auto e = dir.find(o.report_file); !e.empty()) remove_file(e);
  std::time_t mtime = file.has_stamp ? stamp_time(file.stamp) : -1;
  replace_file(o.output, file.bytes(), mtime);
  std::printf("Decoded '%s', %ld bytes.\n", o.output.c_str(), file.id().size);
  if (c.kill) {
    // Where the parts lie in the current directory, one of them may share the decoded
    // file's name; that one is the decoded file now.
    struct stat written {};
    ::stat(o.output.c_str(), &written);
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

}  // namespace

bool holds_parts(const std::string& path) {
  LineReader in(path);
  std::string line;
  bool cut = false;
  while (in.next(line, cut))
    if (line.compare(0, 7, " go_7+.") == 0) return true;
  return false;
}

int decode_command(const Command& c) {
  const Argument arg = argument(c.file);
  const Listing dir = read_listing(arg.dir);
  const Start start = find_start(arg, dir);

  std::optional<Assembly> file;
  std::vector<std::string> part_files{start.path};
  read_part_file(start.path, start.part, file);

  const FileIdentity id = file->id();
  const std::vector<std::string> stems = stems_of(arg, id);
  std::vector<int> lost;
  std::set<std::string> read{start.path};
  for (int p = 1; p <= id.parts; ++p) {
    if (file->part_seen(p)) continue;
    std::string path = find_part(stems, dir, p, id.parts);
    if (path.empty() || read.count(path)) {
      lost.push_back(p);
      continue;
    }
    read.insert(path);
    part_files.push_back(path);
    read_part_file(path, p, file);
  }

  Corrections cor;
  for (const auto& path : find_corrections(stems, dir, arg)) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      cor.unusable.push_back("'" + path + "' is no plain file");
      continue;
    }
    LineReader in(path);
    apply_corrections(in, path, *file, cor);
  }

  DecodeChoices choices;
  choices.ask_for_lost_parts = c.ask_for_lost_parts;
  choices.by_correction = arg.is_correction();
  choices.stem = arg.stem;
  return carry_out(decide(*file, lost, cor, choices), *file, c, dir, part_files, cor);
}

}  // namespace sevenplus

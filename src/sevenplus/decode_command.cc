// Decoding parts into the file they were made from, with the correction files beside them:
// the directory and the files are read here, the stages decide, and what they decide is
// written here.
#include "sevenplus/decode_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "host/file_io.h"
#include "sevenplus/decode_stages.h"
#include "sevenplus/failure.h"
#include "sevenplus/file_io.h"
#include "sevenplus/line_reader.h"
#include "sevenplus/names.h"
#include "sevenplus/part_reader.h"

namespace sevenplus {
namespace {

// A directory that cannot be read lists nothing: the file asked for is then not found.
Listing read_listing(const std::string& dir) {
  std::vector<std::string> names;
  tarvo::host_file_io().read_dir(tarvo::HostPath(dir.empty() ? "." : dir),
                                 [&](std::string_view name, int, auto) { names.emplace_back(name); });
  return Listing(dir, names);
}

void read_part_file(const std::string& path, int expected, std::optional<Assembly>& file,
                    const FileIdentity* want = nullptr) {
  LineReader in(path);
  assemble(in, path, expected, file, want);
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

// Writes the decoded file, or the error report, as the outcome says.
int carry_out(const Outcome& o, const Assembly& file, const Command& c, const Listing& dir) {
  for (const auto& n : o.notes) std::printf("%s\n", n.c_str());
  if (o.rc != kExitOk) {
    if (o.report == Outcome::Report::Write)
      write_output(o.report_file, format_error_report(o.err), Output::Sync::Yes);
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
  write_output(o.output, file.bytes(), Output::Sync::Yes, mtime);
  std::printf("Decoded '%s', %ld bytes.\n", o.output.c_str(), file.id().size);
  return kExitOk;
}

struct Decoded {
  int rc = 0;
  std::vector<std::string> inputs;   // parts and correction files used
  std::vector<std::string> outputs;  // decoded files
};

// Decodes one file: the one `start` begins, or with `want` that one of several.
Decoded decode_one(const Command& c, const Argument& arg, const Listing& dir, const Start& start,
                   const FileIdentity* want, const std::string& stem) {
  Decoded d;
  std::optional<Assembly> file;
  d.inputs.push_back(start.path);
  read_part_file(start.path, start.part, file, want);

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
    d.inputs.push_back(path);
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
  d.inputs.insert(d.inputs.end(), cor.used.begin(), cor.used.end());

  DecodeChoices choices;
  choices.ask_for_lost_parts = c.ask_for_lost_parts;
  choices.by_correction = arg.is_correction();
  choices.stem = stem;
  Outcome o = decide(*file, lost, cor, choices);
  d.rc = carry_out(o, *file, c, dir);
  if (d.rc == kExitOk) d.outputs.push_back(o.output);
  return d;
}

// -k after a complete decode. Where the parts lie in the current directory, one of them
// may share a decoded file's name; that one is the decoded file now.
void remove_inputs(const Decoded& d) {
  std::vector<struct stat> written;
  for (const auto& out : d.outputs) {
    struct stat st {};
    if (::stat(out.c_str(), &st) == 0) written.push_back(st);
  }
  std::set<std::string> done;
  for (const auto& p : d.inputs) {
    if (!done.insert(p).second) continue;
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0 && std::any_of(written.begin(), written.end(), [&](const struct stat& w) {
          return w.st_dev == st.st_dev && w.st_ino == st.st_ino;
        }))
      continue;
    remove_file(p);
  }
  std::printf("Parts%s deleted.\n", d.inputs.size() > d.outputs.size() ? " and correction files" : "");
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

  std::vector<FileIdentity> ids;
  if (start.part == 0) {
    LineReader in(start.path);
    ids = files_in(in);
  }
  if (ids.size() <= 1) {
    Decoded d = decode_one(c, arg, dir, start, nullptr, arg.stem);
    if (d.rc == kExitOk && c.kill) remove_inputs(d);
    return d.rc;
  }

  // A capture holding the parts of several files: each is decoded, its error report
  // named after its own 8.3 name, and the capture deleted only when all are complete.
  std::printf("'%s' holds parts of %zu files.\n", arg.path.c_str(), ids.size());
  Decoded all;
  for (const auto& id : ids) {
    int rc;
    try {
      Decoded d = decode_one(c, arg, dir, start, &id, std::string(name_stem(id.name)));
      rc = d.rc;
      all.inputs.insert(all.inputs.end(), d.inputs.begin(), d.inputs.end());
      all.outputs.insert(all.outputs.end(), d.outputs.begin(), d.outputs.end());
    } catch (const Failure& f) {
      std::printf("%s: %s\n", visible(id.name).c_str(), f.what());
      rc = f.code();
    }
    all.rc = std::max(all.rc, rc);
  }
  if (all.rc == kExitOk && c.kill) remove_inputs(all);
  return all.rc;
}

}  // namespace sevenplus

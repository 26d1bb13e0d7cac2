// `7plus NAME.ERR [DIR]`: the sender's side, correction files from an error report and the
// original lying in DIR or the current directory; they are written to the current directory.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "sevenplus/command.h"
#include "sevenplus/correction.h"
#include "sevenplus/decode_stages.h"
#include "sevenplus/failure.h"
#include "sevenplus/file_io.h"
#include "sevenplus/names.h"
#include "sevenplus/reports.h"

namespace sevenplus {
namespace {

bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A name from the report is a name, never a path.
bool plain_name(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
         n.find('\0') == std::string::npos;
}

// The original in `dir`: its long name, else its 8.3 name, in any letter case.
std::string find_original(const std::string& dir, const ErrorReport& r) {
  std::vector<std::string> names;
  if (plain_name(r.long_name)) names.push_back(r.long_name);
  if (plain_name(r.name)) names.push_back(r.name);
  for (const auto& n : names)
    if (read_whole_file(join_path(dir, n))) return join_path(dir, n);
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.empty() ? "." : dir.c_str()), closedir);
  if (!d) return {};
  for (const auto& n : names) {
    rewinddir(d.get());
    while (dirent* e = readdir(d.get()))
      if (same_ignoring_case(e->d_name, n)) return join_path(dir, e->d_name);
  }
  // A report without the long name (its receiver never saw the first part) still finds
  // an original kept under it: the one file whose 8.3 form and size are the report's.
  std::string found;
  rewinddir(d.get());
  while (dirent* e = readdir(d.get())) {
    std::string p = join_path(dir, e->d_name);
    struct stat st {};
    if (e->d_name[0] == '.' || dos_name(e->d_name) != r.name || ::stat(p.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode) || st.st_size != r.size)
      continue;
    if (!found.empty()) return {};
    found = p;
  }
  return found;
}

}  // namespace

int correction_command(const Command& c) {
  auto text = read_whole_file(c.file);
  if (!text) throw Failure(kExitNotFound, "Cannot read the error report '" + c.file + "'.");
  ErrorReportParse p = parse_error_report(*text);
  if (!p.ok()) throw Failure(kExitCorrupted, "'" + c.file + "' is damaged or no 7PLUS error report; ask for it again.");
  const ErrorReport& r = p.report;
  std::string dir = c.more.empty() ? "" : c.more.front();
  std::string path = find_original(dir, r);
  if (path.empty())
    throw Failure(kExitNotFound, "The original '" + visible(r.long_name.empty() ? r.name : r.long_name) + "' is not in " +
                                     (dir.empty() ? "the current directory" : "'" + dir + "'") + ".");
  auto original = read_whole_file(path);
  auto mtime = file_mtime(path);
  if (!original || !mtime) throw Failure(kExitNotFound, "Cannot read '" + path + "'.");
  std::uint32_t stamp = dos_stamp(*mtime);
  std::string stem(name_stem(base_name(c.file)));
  auto files = make_correction(r, *original, stamp, stem);
  if (!c.overwrite)
    for (const auto& f : files)
      if (file_exists(f.name))
        throw Failure(kExitOutputExists, "'" + f.name + "' is already there; -y replaces it.");
  for (const auto& f : files) write_output(f.name, f.text, Output::Sync::No);
  std::printf("Correction for %s from '%s': %s", visible(r.name).c_str(), visible(path).c_str(),
              files.front().name.c_str());
  if (files.size() > 1) std::printf(" to %s", files.back().name.c_str());
  std::printf(".\n");
  if (stamp != r.stamp)
    std::printf("Note: the original's time stamp %s is not the %s of the error report; the\n"
                "receiving station will refuse this correction if the file has changed.\n",
                stamp_text(stamp).c_str(), stamp_text(r.stamp).c_str());
  return kExitOk;
}

}  // namespace sevenplus

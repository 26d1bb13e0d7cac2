// DOS paths on the host: drive letters, per-drive current directories, case-insensitive names.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dos/name_index.h"
#include "host/host_probe.h"

namespace tarvo {

// A file's identity on the host: the same file under any name.
struct FileId {
  uint64_t device = 0, inode = 0;
  bool known = false;
  bool operator==(const FileId&) const = default;
};

struct DirEntry {
  std::string name;  // upper case, as the directory listing gives it
  std::string host;  // full host path
  std::time_t changed = 0;
  bool read_only = false;
  FileId id;
};

class FileSystem {
 public:
  // Drive X maps to environment TARVO_DRIVE_X; the start directory is the process's.
  FileSystem();

  // Host path of a file named by a DOS path: an existing entry in the host's own
  // spelling, else the new name in lower case. Error 64 for a refused name, 76 for a
  // missing directory, 68 for a drive mapped to nothing.
  std::string file_path(const std::string& dos, bool must_exist);
  std::string parent_dir(const std::string& dos);  // the directory a file path names
  // Host path for a command argument: existing entries as the host spells them,
  // the rest in lower case, wildcards in the last component as given.
  std::string argument_path(const std::string& dos);

  // Whether TARVO_DRIVE_<drive> names a directory for it (else the drive is the root /).
  bool drive_mapped(char drive) const;

  void change_dir(const std::string& dos);
  std::string current_dir() const { return cwd_; }

  // Plain visible files matching a DOS pattern, in the host directory's order.
  // A missing directory or an invalid pattern gives none.
  std::vector<DirEntry> list(const std::string& dos_pattern);
  // The same, one entry at a time, so that a large directory is never held.
  void list_each(const std::string& dos_pattern, const std::function<void(const DirEntry&)>& each);
  // The same, each entry with the open directory it stands in and its name there, for
  // work on it relative to that directory.
  using EachInDir = std::function<void(const DirEntry&, int dir_fd, const std::string& name)>;
  void list_each_in(const std::string& dos_pattern, const EachInDir& each);

  // The job's own creates and deletes go into the directory index in place.
  void created(const std::string& host_path);
  void removed(const std::string& host_path);
  // A command may have changed any directory: each index is checked against its
  // directory before it is used again, and read again only when that changed.
  void after_command();

 private:
  struct Split {
    std::string base;  // host directory the components start from
    std::vector<std::string> parts;
    std::optional<char> drive;
  };
  Split split(const std::string& dos);
  std::string drive_root(char drive);
  std::string walk_dirs(const Split& s, size_t count, bool lenient);
  std::optional<std::string> find_entry(const std::string& dir, const std::string& name,
                                        bool dos_names_only, bool refresh_on_miss);
  // A directory's names, and what the directory looked like when they were read.
  struct Listing {
    NameIndex names;
    DirStamp stamp;
    int64_t read_second = 0;  // on the clock the host stamps files with
    uint64_t checked = 0;     // the command count when last found current
  };
  // check: look at the directory even when no command ran since it was last checked.
  const NameIndex& entries(const std::string& dir, bool check);

  std::map<char, std::string> mapped_;
  std::map<char, std::string> drive_cwd_;
  std::set<char> drives_checked_;
  char current_drive_ = 'C';
  std::string cwd_;
  std::unordered_map<std::string, Listing> cache_;
  std::unordered_map<std::string, std::string> dirs_;  // directory + NUL + component
  // The host directory of each DOS directory text resolved in full, for the files named
  // in it; as long-lived as dirs_, and as the current directories the text may start from.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> dos_dirs_;
  uint64_t commands_ = 0;
};

}  // namespace tarvo

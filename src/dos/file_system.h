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
#include <utility>
#include <vector>

#include "dos/dos_path.h"
#include "dos/name_index.h"
#include "host/environment.h"
#include "host/file_io.h"
#include "host/host_path.h"

namespace tarvo {

// A file's identity on the host: the same file under any name.
struct FileId {
  uint64_t device = 0, inode = 0;
  bool known = false;
  bool operator==(const FileId&) const = default;
};

struct DirEntry {
  std::string name;  // upper case, as the directory listing gives it
  HostPath host;
  std::time_t changed = 0;
  bool read_only = false;
  FileId id;
};

class FileSystem {
 public:
  // Drive X maps to environment TARVO_DRIVE_X; the start directory is the process's.
  // Every file call of the job goes through io.
  explicit FileSystem(FileIo& io = host_file_io(), const Environment& env = host_environment());
  FileIo& io() const { return io_; }
  const Environment& env() const { return env_; }

  // Host path of a file named by a DOS path: an existing entry in the host's own
  // spelling, else the new name in lower case. Error 64 for a refused name, 76 for a
  // missing directory, 68 for a drive mapped to nothing.
  HostPath file_path(const DosPath& dos, bool must_exist);
  HostPath parent_dir(const DosPath& dos);  // the directory a file path names
  // Host path for a command argument: existing entries as the host spells them,
  // the rest in lower case, wildcards in the last component as given.
  HostPath argument_path(const DosPath& dos);

  // Whether TARVO_DRIVE_<drive> names a directory for it (else the drive is the root /).
  bool drive_mapped(char drive) const;

  // The action runs with the directory a DOS path names as the host's current directory
  // (its drive the current drive); then the job is back where it stood, also when the
  // action fails. For a program that writes where it runs: every other name the job
  // resolves against a directory it names.
  void within(const DosPath& dir, const std::function<void()>& action);
  const HostPath& current_dir() const { return cwd_; }

  // Plain visible files matching a DOS pattern, in the host directory's order.
  // A missing directory or an invalid pattern gives none.
  std::vector<DirEntry> list(const DosPath& pattern);
  // The same, one entry at a time, so that a large directory is never held.
  void list_each(const DosPath& pattern, const std::function<void(const DirEntry&)>& each);
  // The same, each entry with the open directory it stands in and its name there, for
  // work on it relative to that directory.
  using EachInDir = std::function<void(const DirEntry&, int dir_fd, const std::string& name)>;
  void list_each_in(const DosPath& pattern, const EachInDir& each);
  // The host paths alone: an entry the directory calls a plain file is taken without a
  // look at it, for a listing of thousands of parts of which few are looked at later.
  void list_paths(const DosPath& pattern, const std::function<void(const HostPath&)>& each);

  // The job's own creates and deletes go into the directory index in place.
  void created(const HostPath& path);
  void removed(const HostPath& path);
  // A command may have changed any directory: each index is checked against its
  // directory before it is used again, and read again only when that changed.
  void after_command();
  // The names read of every directory of more than a few names are let go (a message
  // base's folders hold tens of thousands); what is looked up next there is read again.
  void drop_listings();
  static constexpr size_t kKeptListingNames = 64;

 private:
  struct Split {
    HostPath base;  // the directory the components start from
    std::vector<std::string> parts;
    std::optional<char> drive;
  };
  Split split(const DosPath& dos);
  HostPath drive_root(char drive);
  // The directory a pattern lists and its last component; none for a missing directory.
  std::optional<std::pair<HostPath, std::string>> listed_dir(const DosPath& pattern);
  HostPath walk_dirs(const Split& s, size_t count, bool lenient);
  std::optional<std::string> find_entry(const HostPath& dir, const std::string& name,
                                        bool dos_names_only, bool refresh_on_miss);
  // A directory's names, and what the directory looked like when they were read.
  struct Listing {
    NameIndex names;
    DirStamp stamp;
    int64_t read_second = 0;  // on the clock the host stamps files with
    uint64_t checked = 0;     // the command count when last found current
  };
  // check: look at the directory even when no command ran since it was last checked.
  const NameIndex& entries(const HostPath& dir, bool check);

  FileIo& io_;
  const Environment& env_;
  std::map<char, HostPath> mapped_;
  std::map<char, HostPath> drive_cwd_;
  std::set<char> drives_checked_;
  char current_drive_ = 'C';
  HostPath cwd_;
  std::unordered_map<std::string, Listing> cache_;     // by the directory's host path
  std::unordered_map<std::string, HostPath> dirs_;  // directory + NUL + component
  // The host directory of each DOS directory text resolved in full, for the files named
  // in it; as long-lived as dirs_, and as the current directories the text may start from.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, HostPath, TextHash, std::equal_to<>> dos_dirs_;
  uint64_t commands_ = 0;
};

struct ListedFile {
  std::string name;  // upper case, as the directory listing gives it
  std::string date;  // of its last change, MM-DD-YYYY
};

// The plain files matching a DOS pattern, in the host directory's order, taken whole
// before the section works through them (it deletes and decodes meanwhile). Held by the
// section, never written to a file: a file list among the decoded files would be one a
// station can send under the same name.
std::vector<ListedFile> list_files(FileSystem& fs, const DosPath& pattern);

}  // namespace tarvo

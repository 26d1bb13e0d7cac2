// DOS paths on the host: drive letters, per-drive current directories, case-insensitive names.
#pragma once

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvo {

struct DirEntry {
  std::string name;  // upper case, as the directory listing gives it
  std::string host;  // full host path
  std::time_t changed = 0;
  bool read_only = false;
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

  void change_dir(const std::string& dos);
  std::string current_dir() const { return cwd_; }

  // Plain visible files matching a DOS pattern, in the host directory's order.
  // A missing directory or an invalid pattern gives none.
  std::vector<DirEntry> list(const std::string& dos_pattern);

  void created(const std::string& host_path);  // a file the job made
  void forget(const std::string& host_dir);    // after a delete there
  void drop_caches() {
    cache_.clear();
    dirs_.clear();
  }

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
  // A directory's entries by their upper-case names: the first in byte order of the
  // names that differ only in case, among all names and among valid 8.3 names.
  struct Index {
    std::unordered_map<std::string, std::string> any, dos;
  };
  const Index& entries(const std::string& dir, bool reload);

  std::map<char, std::string> mapped_;
  std::map<char, std::string> drive_cwd_;
  char current_drive_ = 'C';
  std::string cwd_;
  std::unordered_map<std::string, Index> cache_;
  std::unordered_map<std::string, std::string> dirs_;  // directory + NUL + component

};

std::string join_host(const std::string& dir, const std::string& name);

}  // namespace tarvo

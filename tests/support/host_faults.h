// Failures of the host that tests bring about: a small full file system, a directory
// whose entries cannot be removed, a process id that no process has.
#pragma once

#include <string>
#include <sys/types.h>

#include "support/temp_dir.h"

namespace tarvo::testing {

// A tmpfs of the given size mounted on a fresh directory, unmounted afterwards. Needs
// root (or the right to mount); why_not says why there is none.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(size_t bytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why_not() const { return why_not_; }
  fs::path path() const { return dir_.path(); }
  // Writes a filler file until the file system is full, then frees `keep` bytes of it.
  void fill_leaving(size_t keep);

 private:
  TempDir dir_;
  bool mounted_ = false;
  std::string why_not_;
};

// The append-only flag on a directory: files can be made in it, none removed, not even
// by root. Taken off again afterwards.
class AppendOnlyDir {
 public:
  explicit AppendOnlyDir(const fs::path& dir);
  ~AppendOnlyDir();
  AppendOnlyDir(const AppendOnlyDir&) = delete;
  AppendOnlyDir& operator=(const AppendOnlyDir&) = delete;
  bool set() const { return set_; }
  void undo();

 private:
  fs::path dir_;
  bool set_ = false;
};

// A process id that was just freed by a child that ended.
pid_t gone_process_id();

}  // namespace tarvo::testing

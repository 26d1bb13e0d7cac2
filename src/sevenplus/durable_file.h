// Writing an output file so that it is either there whole or not at all, even when the
// power fails right after: `-k` deletes the parts the moment the decoded file is written,
// so the decoded file must be on the disk by then.
//
// The bytes go into a new file of a name of its own beside the target, created
// exclusively (never through a link someone planted), synced, and renamed over the
// target; then the directory is synced so the rename itself is kept. Every step is
// checked; a failure removes the new file and leaves the target as it was.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace sevenplus {

class DurableFile {
 public:
  // Starts `path` (a file name, with or without a directory). Failure(kExitWriteFailed)
  // when the new file cannot be made. Without `sync` the file still appears whole or not
  // at all, but may be lost to a crash soon after: for files nothing is deleted for.
  explicit DurableFile(std::string path, bool sync = true);
  ~DurableFile();
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;

  void write(std::string_view bytes);
  // Puts the file in place, with the modification time `mtime` unless it is -1.
  void commit(std::time_t mtime = -1);

 private:
  [[noreturn]] void fail(const std::string& what);
  std::string path_, dir_, tmp_;
  int fd_ = -1;
  bool sync_ = true, placed_ = false;
};

// The whole of `text` as `path`, by way of a DurableFile.
void replace_file(const std::string& path, std::string_view text, std::time_t mtime = -1, bool sync = true);

}  // namespace sevenplus

// The few file operations the codec needs, failing with Failure.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "host/whole_file.h"

namespace sevenplus {

// The whole file; nullopt when it cannot be opened (missing, a directory, no access).
std::optional<std::string> read_whole_file(const std::string& path);
// An output file, whole or not at all, by the host's durable writer: made under a hidden
// name of its own beside it (any other name there may be a station's file), exclusively,
// mode 0644, renamed over the name; a link lying there is replaced, never written through.
// Synced, the file and then its directory reach the disk before commit() returns: for the
// decoded file and the error report, since -k deletes the parts right after. Encoded parts
// and correction files, written many at a time with nothing deleted for them, are not.
// Failure(kExitWriteFailed) on any error; one never committed leaves nothing behind.
class Output {
 public:
  enum class Sync { Yes, No };
  Output(const std::string& path, Sync sync, std::time_t mtime = -1);
  void write(std::string_view bytes);
  void commit();

 private:
  [[noreturn]] void failed(int error_number) const;
  std::string path_;
  std::optional<tarvo::ReplacingFile> file_;
};

// The whole of `text` as `path`, by way of an Output.
void write_output(const std::string& path, std::string_view text, Output::Sync sync,
                  std::time_t mtime = -1);
bool file_exists(const std::string& path);
// Modification time; nullopt when the file is not there.
std::optional<std::time_t> file_mtime(const std::string& path);
// The last path component ("dir/a.txt" -> "a.txt").
std::string base_name(const std::string& path);
// "dir" + "/" + name, or the name alone for an empty dir.
std::string join_path(const std::string& dir, const std::string& name);

}  // namespace sevenplus

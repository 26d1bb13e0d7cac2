// The few file operations the codec needs, failing with Failure.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace sevenplus {

// The whole file; nullopt when it cannot be opened (missing, a directory, no access).
std::optional<std::string> read_whole_file(const std::string& path);
// Writes `text` as the whole file, replacing it by a rename, not synced (see DurableFile);
// Failure(kExitWriteFailed) on an error.
void write_whole_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);
// Modification time; nullopt when the file is not there.
std::optional<std::time_t> file_mtime(const std::string& path);
// The last path component ("dir/a.txt" -> "a.txt").
std::string base_name(const std::string& path);
// "dir" + "/" + name, or the name alone for an empty dir.
std::string join_path(const std::string& dir, const std::string& name);

}  // namespace sevenplus

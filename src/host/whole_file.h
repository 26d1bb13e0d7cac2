// Small files of the job read and replaced as a whole: a reader never sees one half-written.
#pragma once

#include <optional>
#include <string>

namespace tarvo {

// The file's bytes; none when it does not exist.
std::optional<std::string> read_whole(const std::string& host_path);
// Writes a temporary file beside it, flushes it to the disk and renames it over the
// file, so a kill or a failure at any point leaves the old file or the new one. Empty
// contents remove the file.
void replace_whole(const std::string& host_path, const std::string& contents);

}  // namespace tarvo

// Small files of the job read and replaced as a whole: the one durable writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/file_io.h"
#include "host/regular_file.h"

namespace tarvo {

// The file's bytes; none when it does not exist. Refuse: a symbolic link in its place is
// refused with error 75.
std::optional<std::string> read_whole(FileIo& io, const HostPath& path,
                                      LastLink last_link = LastLink::Follow);

// The durable writer: a temporary file beside it, created exclusively and never through a
// link, written, synced, renamed over the file, and the directory synced, so a kill, a
// power loss or a failure at any point leaves the old file or the new one, and a file
// replaced has its new bytes and its new name on the disk. Every result is checked. A
// symbolic link (or anything but a plain file) lying where the file belongs is refused
// with error 75: it could point at any file of the host. Empty contents remove the file.
void replace_whole(FileIo& io, const HostPath& path, std::string_view contents);

// The directory's entries (new names, removed names) on the disk.
void sync_directory(FileIo& io, const HostPath& dir);

}  // namespace tarvo

// Host paths: what they name and what this user may do with it.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "host/file_io.h"
#include "host/host_path.h"

namespace tarvo {

bool is_directory(FileIo& io, const HostPath& path);
bool is_regular_file(FileIo& io, const HostPath& path);
// The same for a file that may have gone: false when nothing is there, and any other
// failure to look is an error with its number, never taken for a file gone.
bool still_a_regular_file(FileIo& io, const HostPath& path);
// When the regular file a path names last changed; none when nothing (or no regular file)
// is there, and any other failure to look is an error with its number.
std::optional<std::time_t> regular_file_changed(FileIo& io, const HostPath& path);
// The length of the regular file a path names; none when there is none (or no regular one).
std::optional<uint64_t> regular_file_length(FileIo& io, const HostPath& path);
bool is_symbolic_link(FileIo& io, const HostPath& path);  // the name itself, not what it points to
bool can_write(FileIo& io, const HostPath& path);  // a file or a directory to make files in
// A regular file this user may execute.
bool is_runnable(FileIo& io, const HostPath& path);
bool same_directory(FileIo& io, const HostPath& a, const HostPath& b);
// Names of the plain files in a host directory, in byte order; none when unreadable.
std::vector<std::string> file_names(FileIo& io, const HostPath& dir);

}  // namespace tarvo

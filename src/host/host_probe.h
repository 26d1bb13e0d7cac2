// Host paths: joining them, their directory, what they name and what this user may do with it.
#pragma once

#include <string>
#include <vector>

#include "host/file_io.h"

namespace tarvo {

std::string join_host(const std::string& dir, const std::string& name);
// The directory part of a host path: "/" for the root's entries, "." for a bare name.
std::string host_dir_of(const std::string& path);

bool is_directory(FileIo& io, const std::string& host_path);
bool is_regular_file(FileIo& io, const std::string& host_path);
bool can_write(FileIo& io, const std::string& host_path);  // a file or a directory to make files in
bool same_directory(FileIo& io, const std::string& a, const std::string& b);
// Names of the plain files in a host directory, in byte order; none when unreadable.
std::vector<std::string> file_names(FileIo& io, const std::string& host_dir);

}  // namespace tarvo

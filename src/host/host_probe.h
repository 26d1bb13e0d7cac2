// Host paths: joining them, their directory, what they name and what this user may do with it.
#pragma once

#include <string>
#include <vector>

namespace tarvo {

std::string join_host(const std::string& dir, const std::string& name);
// The directory part of a host path: "/" for the root's entries, "." for a bare name.
std::string host_dir_of(const std::string& path);

bool is_directory(const std::string& host_path);
bool is_regular_file(const std::string& host_path);
bool can_write(const std::string& host_path);  // a file or a directory to make files in
// A regular file this user may execute.
bool is_runnable(const std::string& host_path);
bool same_directory(const std::string& a, const std::string& b);
// Names of the plain files in a host directory, in byte order; none when unreadable.
std::vector<std::string> file_names(const std::string& host_dir);

}  // namespace tarvo

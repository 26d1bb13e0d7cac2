// stat and access: what a host path names and what this user may do with it.
#pragma once

#include <string>
#include <vector>

namespace tarvo {

bool is_directory(const std::string& host_path);
bool is_regular_file(const std::string& host_path);
bool can_write(const std::string& host_path);  // a file or a directory to make files in
bool same_directory(const std::string& a, const std::string& b);
// Names of the plain files in a host directory, in byte order; none when unreadable.
std::vector<std::string> file_names(const std::string& host_dir);

}  // namespace tarvo

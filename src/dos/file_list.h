// The file list files.dat: one quoted-field record (name, date) per matching directory entry.
#pragma once

#include <string>

#include "dos/file_system.h"
#include "dos/files.h"

namespace tarvo {

// Written into the current directory, whatever directory the pattern names.
void make_file_list(FileSystem& fs, Files& files, const std::string& pattern);

std::string quoted_record(const std::string& a, const std::string& b);

}  // namespace tarvo

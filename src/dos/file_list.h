// The directory listing the sections work through: name and date of each matching file.
#pragma once

#include <string>
#include <vector>

#include "dos/file_system.h"

namespace tarvo {

struct ListedFile {
  std::string name;  // upper case, as the directory listing gives it
  std::string date;  // of its last change, MM-DD-YYYY
};

// The plain files matching a DOS pattern, in the host directory's order, taken whole
// before the section works through them (it deletes and decodes meanwhile). Held by the
// section, never written to a file: a file list among the decoded files would be one a
// station can send under the same name.
std::vector<ListedFile> list_files(FileSystem& fs, const DosPath& pattern);

std::string quoted_record(const std::string& a, const std::string& b);

}  // namespace tarvo

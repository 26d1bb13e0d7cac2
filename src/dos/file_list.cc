// The directory listing as a value, in the host directory's order.
#include "dos/file_list.h"

#include "host/clock.h"

namespace tarvo {

std::string quoted_record(const std::string& a, const std::string& b) {
  return "\"" + a + "\",\"" + b + "\"";
}

std::vector<ListedFile> list_files(FileSystem& fs, const DosPath& pattern) {
  std::vector<ListedFile> listed;
  fs.list_each(pattern, [&](const DirEntry& e) { listed.push_back({e.name, date_of(e.changed)}); });
  return listed;
}

}  // namespace tarvo

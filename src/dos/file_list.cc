// Directory listing into the file list, in the host directory's order.
#include "dos/file_list.h"

#include "host/clock.h"

namespace tarvo {

std::string quoted_record(const std::string& a, const std::string& b) {
  return "\"" + a + "\",\"" + b + "\"";
}

void make_file_list(FileSystem& fs, Files& files, const std::string& pattern) {
  int channel = files.free_channel();
  files.open(channel, "files.dat", Mode::Output);
  // written as listed: a directory of thousands of parts is never held in memory
  fs.list_each(pattern, [&](const DirEntry& e) {
    files.write_line(channel, quoted_record(e.name, date_of(e.changed)));
  });
  files.close(channel);
}

}  // namespace tarvo

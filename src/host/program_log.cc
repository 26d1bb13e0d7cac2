// Appending, then cutting from the front at a line end once the log is over its size.
#include "host/program_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "basic/error.h"
#include "basic/text.h"
#include "host/regular_file.h"
#include "host/whole_file.h"

namespace tarvo {

std::string log_stamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::string text(32, '\0');
  text.resize(std::strftime(text.data(), text.size(), "%m-%d-%Y %H:%M:%S", &local));
  return text;
}

std::string visible_controls(const std::string& text) { return text::visible(text, "\t\r\n"); }

void append_program_log(FileIo& io, const HostPath& path, const std::string& text, size_t limit) {
  std::string shown = visible_controls(text);
  if (shown.size() > limit) shown = shown.substr(shown.size() - limit);
  try {
    IoFd fd = open_regular_file(io, path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, LastLink::Refuse);
    if (!fd) return;
    size_t done = 0;
    while (done < shown.size()) {
      ssize_t n = io.write(fd.get(), shown.data() + done, shown.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
    struct stat st;
    if (io.fstat(fd.get(), st) != 0 || static_cast<size_t>(st.st_size) <= limit) return;
    fd.reset();
    auto all = read_whole(io, path);
    if (!all) return;
    // Down to three quarters, so not every run rewrites it.
    size_t cut = all->size() - limit * 3 / 4;
    size_t line = all->find('\n', cut);
    // A log: whole or not at all, but no sync for it (a decoder run for every part waited
    // on the disk each time the log was cut).
    replace_whole(io, path, line == std::string::npos ? std::string() : all->substr(line + 1),
                  Durability::Whole);
  } catch (const BasicError&) {
  }
}

}  // namespace tarvo

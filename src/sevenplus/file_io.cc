// File operations of the codec.
#include "sevenplus/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "basic/error.h"
#include "sevenplus/failure.h"

namespace sevenplus {

// Reads a file whole and writes one through a tarvo::ReplacingFile, with small path helpers beside
// them. Writing takes three steps in order, the Output constructor, write and commit, and
// write_output runs them all. Each step turns a tarvo::BasicError into a Failure with
// kExitWriteFailed, so callers meet one kind of error. Reading and file_mtime report trouble as
// nullopt instead.
std::optional<std::string> read_whole_file(const std::string& path) {
  // One read of the size the file has, not a stream's many small ones.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string out(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  for (;;) {
    // The extra room lets one more read see the end of the file, and takes in bytes added since
    // fstat. A 100-byte file fills its string, which grows to 65636, and the next read returns 0.
    if (done == out.size()) out.resize(out.size() + 65536);
    ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return out;
}

Output::Output(const std::string& path, Sync sync, std::time_t mtime) : path_(path) {
  tarvo::Replacement how;
  how.sync = sync == Sync::Yes;
  how.refuse_links = false;
  how.hidden_temporary = true;
  how.mode = 0644;
  // -1 means no time was given; how.modified then keeps its default.
  if (mtime != -1) how.modified = mtime;
  try {
    file_.emplace(tarvo::host_file_io(), tarvo::HostPath(path), how);
  } catch (const tarvo::BasicError& e) {
    failed(e.number());
  }
}

void Output::failed(int error_number) const {
  throw Failure(kExitWriteFailed, "Cannot write '" + path_ + "' (" + tarvo::error_text(error_number) + ").");
}

void Output::write(std::string_view bytes) {
  try {
    file_->write(bytes);
  } catch (const tarvo::BasicError& e) {
    failed(e.number());
  }
}

void Output::commit() {
  try {
    file_->commit();
  } catch (const tarvo::BasicError& e) {
    failed(e.number());
  }
}

void write_output(const std::string& path, std::string_view text, Output::Sync sync, std::time_t mtime) {
  Output f(path, sync, mtime);
  f.write(text);
  f.commit();
}

bool file_exists(const std::string& path) {
  struct stat st {};
  // lstat, so that a dangling link counts as existing too; file_mtime uses stat and follows the
  // link.
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::time_t> file_mtime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st.st_mtime;
}

std::string base_name(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

}  // namespace sevenplus

// Output files written whole or not at all.
#include "sevenplus/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sevenplus/failure.h"

namespace sevenplus {
namespace {

// Writes bytes to a temporary file in the target's own directory, then renames it over the target,
// which works only within one file system. The constructor opens the temporary, write appends to
// it, and commit, called once after the last write, puts it in place. Until then the destructor
// removes the temporary.
std::string directory_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

DurableFile::DurableFile(std::string path, bool sync)
    : path_(std::move(path)), dir_(directory_of(path_)), sync_(sync) {
  // Shared by all objects of the process, so two open at once differ in name. A leftover with the
  // same name gives EEXIST, and the next number is tried.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, ".7plus-%ld-%u", static_cast<long>(::getpid()), counter++);
    tmp_ = dir_ == "." ? name : (dir_ == "/" ? "/" : dir_ + "/") + name;
    fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0) return;
    if (errno != EEXIST) break;
  }
  tmp_.clear();
  fail("cannot make a new file in '" + dir_ + "'");
}

DurableFile::~DurableFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!placed_ && !tmp_.empty()) ::unlink(tmp_.c_str());
}

void DurableFile::fail(const std::string& what) {
  throw Failure(kExitWriteFailed, "Cannot write '" + path_ + "': " + what + " (" + std::strerror(errno) + ").");
}

void DurableFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    // An interrupted call wrote nothing, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("writing");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void DurableFile::commit(std::time_t mtime) {
  if (::fchmod(fd_, 0644) != 0) fail("setting its mode");
  if (mtime != -1) {
    timespec times[2] = {{mtime, 0}, {mtime, 0}};
    if (::futimens(fd_, times) != 0) fail("setting its time");
  }
  // Must precede the rename, or a crash could leave the new name on unwritten data.
  if (sync_ && ::fsync(fd_) != 0) fail("syncing");
  int fd = fd_;
  // Cleared first, so that the destructor cannot close the number a second time.
  fd_ = -1;
  if (::close(fd) != 0) fail("closing");
  if (std::rename(tmp_.c_str(), path_.c_str()) != 0) fail("renaming the new file over it");
  placed_ = true;
  if (!sync_) return;
  int dir = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) fail("opening its directory to sync it");
  int synced = ::fsync(dir);
  // close may change errno, which fail prints.
  int saved = errno;
  ::close(dir);
  errno = saved;
  if (synced != 0) fail("syncing its directory");
}

void replace_file(const std::string& path, std::string_view text, std::time_t mtime, bool sync) {
  DurableFile f(path, sync);
  f.write(text);
  f.commit(mtime);
}

}  // namespace sevenplus

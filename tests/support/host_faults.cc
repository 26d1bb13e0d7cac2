/*
 * Brings about real kernel conditions instead of imitating them: a tmpfs mount, an inode flag set
 * by ioctl, and a child that is forked and reaped. The two classes do not throw when the host
 * refuses the mount or the flag, so a test must ask mounted() or set() before it relies on them.
 */
#include "support/host_faults.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/handles.h"

namespace tarvo::testing {

SmallFileSystem::SmallFileSystem(size_t bytes) {
  std::string options = "size=" + std::to_string(bytes);
  if (::mount("tarvo-test", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0)
    mounted_ = true;
  else
    why_not_ = std::string("cannot mount a small tmpfs here: ") + std::strerror(errno);
}

SmallFileSystem::~SmallFileSystem() {
  // A detached unmount succeeds even while a file there is still open. It runs before dir_ is
  // destroyed.
  if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

void SmallFileSystem::fill_leaving(size_t keep) {
  fs::path filler = path() / "filler";
  UniqueFd fd(::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644));
  std::string block(4096, 'f');
  while (::write(fd.get(), block.data(), block.size()) > 0) {
  }
  // With a filler of 65536 bytes and keep at 4096, the file is cut to 61440; a keep as large as
  // the filler or larger empties it.
  off_t size = ::lseek(fd.get(), 0, SEEK_END);
  if (::ftruncate(fd.get(), size > static_cast<off_t>(keep) ? size - static_cast<off_t>(keep) : 0) != 0)
    throw std::runtime_error("cannot shorten the filler");
}

AppendOnlyDir::AppendOnlyDir(const fs::path& dir) : dir_(dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY));
  int flags = 0;
  // The present flags are read first so that only the append bit changes.
  if (fd && ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0) {
    flags |= FS_APPEND_FL;
    set_ = ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
  }
}

void AppendOnlyDir::undo() {
  if (!set_) return;
  UniqueFd fd(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY));
  int flags = 0;
  if (fd && ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0) {
    flags &= ~FS_APPEND_FL;
    ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags);
  }
  // Makes a second undo(), or the destructor after one, do nothing.
  set_ = false;
}

AppendOnlyDir::~AppendOnlyDir() { undo(); }

// The child is reaped before its id is returned, since an unreaped child would still count as an
// existing process.
pid_t gone_process_id() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return child;
}

}  // namespace tarvo::testing

// File channels on host file descriptors, with the DOS runtime's failures.
#include "system/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system/error.h"
#include "system/field_reading.h"
#include "system/host_error.h"
#include "system/line_reading.h"
#include "system/lock_file.h"

namespace tarvo {

namespace {

// Cuts at the last slash: "/in/a.txt" gives "/in", "/a.txt" gives "/", and a bare "a.txt" gives
// ".".
std::string dir_of(const std::string& host) {
  auto at = host.find_last_of('/');
  if (at == std::string::npos) return ".";
  return at == 0 ? "/" : host.substr(0, at);
}

// Equal paths match without asking the host, even when the file is gone. Different spellings match
// by device and inode, which also catches links; if either stat fails, the files count as
// different.
bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

// Pending text is not written here and no failure is reported, so close or close_all must come
// first for buffered text to reach its file.
Files::~Files() {
  for (auto& c : channels_) {
    if (!c) continue;
    if (c->fd >= 0) ::close(c->fd);
    if (!c->lock.empty()) release_lock(c->lock);
  }
}

// The range test must come before the slot is looked at, since channel is used as an index.
Files::Channel& Files::get(int channel) {
  if (channel < 1 || channel > 255 || !channels_[channel]) fail(Error::BadFileNameOrNumber);
  return *channels_[channel];
}

bool Files::open_on(const std::string& host) const {
  for (const auto& c : channels_)
    if (c && same_file(c->host, host)) return true;
  return false;
}

// Gives the lowest free number but does not reserve it: a second call before an open gives the
// same one.
int Files::free_channel() const {
  for (int i = 1; i <= 255; ++i)
    if (!channels_[i]) return i;
  fail(Error::TooManyFiles);
}

// The channel goes into its slot only at the very end, so a failed open leaves the number free.
void Files::open(int channel, const std::string& name, Mode mode, int record_length) {
  if (channel < 1 || channel > 255) fail(Error::BadFileNameOrNumber);
  if (channels_[channel]) fail(Error::FileAlreadyOpen);
  if (name.empty()) fail(Error::BadFileNameOrNumber);
  std::string host = fs_.file_path(name, mode == Mode::Input);
  // A file open on another channel, even just for reading, cannot be opened for writing. Input and
  // Random skip this test and may share a file.
  if ((mode == Mode::Output || mode == Mode::Append) && open_on(host)) fail(Error::FileAlreadyOpen);

  auto c = std::make_unique<Channel>();
  c->mode = mode;
  c->host = host;
  c->record_length = record_length;
  switch (mode) {
    case Mode::Input:
      c->fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
      break;
    case Mode::Output:
      c->fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      break;
    case Mode::Append:
      c->fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      break;
    case Mode::Random:
      // The job only reads records: an existing file (the BBS's own) is never opened
      // for writing; a missing one is created empty.
      c->fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
      // Only a missing file leads to creation; a refusal such as EACCES goes on to fail_host.
      if (c->fd < 0 && errno == ENOENT)
        c->fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      break;
  }
  if (c->fd < 0) fail_host(errno);
  struct stat st;
  // The host lets a directory be opened read-only, so Input and Random notice one only here.
  if (::fstat(c->fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(c->fd);
    fail(Error::PathFileAccess);
  }
  if (mode != Mode::Input) fs_.created(host);

  // New text must start on top of an end-of-file mark (0x1A), because readers stop there. Only the
  // last 128 bytes are searched: in a file of 1000 bytes tail is 872, and a mark at index 100 puts
  // the position at 972.
  if (mode == Mode::Append) {
    off_t size = ::lseek(c->fd, 0, SEEK_END);
    off_t tail = size > 128 ? size - 128 : 0;
    std::string last(static_cast<size_t>(size - tail), '\0');
    // pread leaves the position at the end, so with no mark, a short read or an empty file the
    // text is simply added there.
    if (::pread(c->fd, last.data(), last.size(), tail) == static_cast<ssize_t>(last.size())) {
      auto mark = last.find('\x1a');
      if (mark != std::string::npos) ::lseek(c->fd, tail + static_cast<off_t>(mark), SEEK_SET);
    }
  }
  if (mode == Mode::Input) {
    // The reader keeps the descriptor number, not the channel, so it works only while that
    // descriptor is open.
    int fd = c->fd;
    c->in = std::make_unique<ByteSource>([fd](char* out, size_t size) -> size_t {
      for (;;) {
        ssize_t n = ::read(fd, out, size);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) fail_host(errno);
      }
    });
  }
  channels_[channel] = std::move(c);
}

// False means that the lock file already exists, and nothing was opened. O_EXCL makes the test and
// the creation one step, so two processes cannot both get the lock.
bool Files::open_append_locked(int channel, const std::string& name, const std::string& lock_name) {
  if (name.empty()) fail(Error::BadFileNameOrNumber);
  std::string host = fs_.file_path(name, false);
  std::string lock = dir_of(host) + "/" + lock_name;
  int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    // ENOENT while creating a file means that its directory is missing, hence the path error
    // instead of the default for files.
    if (errno != EEXIST) fail_host(errno, Error::PathNotFound);
    return false;
  }
  ::close(fd);
  // Registered before the open, so a signal in between still removes the file. If open throws, no
  // channel knows the lock yet and it is released here.
  hold_lock(lock);
  try {
    open(channel, name, Mode::Append);
  } catch (...) {
    release_lock(lock);
    throw;
  }
  // From here on the channel owns the lock: close, a failed write or the destructor releases it.
  channels_[channel]->lock = lock;
  return true;
}

// Goes on after partial writes. On failure the text is dropped, so a later flush does not write
// part of it twice, and errno is saved before other calls can change it.
void Files::flush(Channel& c) {
  size_t done = 0;
  while (done < c.pending.size()) {
    ssize_t n = ::write(c.fd, c.pending.data() + done, c.pending.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      c.pending.clear();
      fail_host(e);
    }
    done += static_cast<size_t>(n);
  }
  c.pending.clear();
}

void Files::close(int channel) {
  Channel& c = get(channel);
  // Taking the channel out of its slot first frees the number even if the flush fails; c stays
  // valid because held owns the object.
  std::unique_ptr<Channel> held = std::move(channels_[channel]);
  Error failure = Error::None;
  try {
    if (c.mode != Mode::Input) flush(c);
  } catch (const BasicError& e) {
    failure = e.error();
  }
  // An earlier flush failure takes precedence. EINTR is ignored, since Linux has released the
  // descriptor by then and a second close could hit another file.
  if (::close(c.fd) != 0 && failure == Error::None && c.mode != Mode::Input && errno != EINTR)
    failure = error_for_host(errno);
  // Released only after the flush and the close, so whoever takes the lock next finds the text in
  // the file.
  if (!c.lock.empty()) release_lock(c.lock);
  if (failure != Error::None) fail(failure);
}

// A failure does not stop the loop: the remaining channels are still closed, and the first error
// is raised at the end.
void Files::close_all() {
  Error failure = Error::None;
  for (int i = 1; i <= 255; ++i) {
    if (!channels_[i]) continue;
    try {
      close(i);
    } catch (const BasicError& e) {
      if (failure == Error::None) failure = e.error();
    }
  }
  if (failure != Error::None) fail(failure);
}

void Files::write(int channel, const std::string& text) {
  Channel& c = get(channel);
  if (c.mode == Mode::Input) fail(Error::BadFileMode);
  c.pending += text;
  if (c.pending.size() >= 65536) {
    try {
      flush(c);
    } catch (const BasicError&) {
      // Copied out because the reset below destroys the object c refers to.
      int fd = c.fd;
      std::string lock = c.lock;
      channels_[channel].reset();  // a write that finds the disk full closes that file
      ::close(fd);
      if (!lock.empty()) release_lock(lock);
      throw;
    }
  }
}

std::string Files::read_line(int channel) {
  Channel& c = get(channel);
  // Reading from a channel of another mode counts as input past the end, while at_end reports a
  // bad file mode.
  if (c.mode != Mode::Input) fail(Error::InputPastEnd);
  return tarvo::read_line(*c.in);
}

std::string Files::read_field(int channel) {
  Channel& c = get(channel);
  if (c.mode != Mode::Input) fail(Error::InputPastEnd);
  return tarvo::read_field(*c.in);
}

double Files::read_number(int channel) {
  Channel& c = get(channel);
  if (c.mode != Mode::Input) fail(Error::InputPastEnd);
  return tarvo::read_number(*c.in);
}

bool Files::at_end(int channel) {
  Channel& c = get(channel);
  if (c.mode != Mode::Input) fail(Error::BadFileMode);
  return c.in->at_end();
}

// Records count from 1: number 3 with length 64 is read at offset 128. Whatever lies past the end
// of the file stays NUL, so the result has the full record length even for a record that does not
// exist.
std::string Files::record(int channel, int64_t number) {
  Channel& c = get(channel);
  if (c.mode != Mode::Random) fail(Error::BadFileMode);
  if (number <= 0) fail(Error::BadRecordNumber);
  std::string data(static_cast<size_t>(c.record_length), '\0');
  off_t at = static_cast<off_t>((number - 1) * c.record_length);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::pread(c.fd, data.data() + done, data.size() - done, at + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_host(errno);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return data;
}

// The size in bytes, not records, asked anew on each call so that growth of the file is seen.
int64_t Files::length(int channel) {
  Channel& c = get(channel);
  if (c.mode != Mode::Random) fail(Error::BadFileMode);
  struct stat st;
  if (::fstat(c.fd, &st) != 0) fail_host(errno);
  return st.st_size;
}

void Files::remove_if_present(const std::string& pattern) { remove_entries(fs_.list(pattern)); }

// Unlike remove_if_present, a pattern that matches nothing is an error here.
void Files::remove(const std::string& pattern) {
  if (pattern.empty()) fail(Error::BadFileNameOrNumber);
  auto matching = fs_.list(pattern);
  if (matching.empty()) {
    fs_.parent_dir(pattern);  // a missing directory is 76, not 53
    fail(Error::FileNotFound);
  }
  remove_entries(matching);
}

// Stops at the first entry that fails; those before it are already deleted, which is why forget
// runs after each one.
void Files::remove_entries(const std::vector<DirEntry>& matching) {
  for (const auto& e : matching) {
    if (open_on(e.host)) fail(Error::FileAlreadyOpen);
    // Needed because unlink looks at the directory's permissions, not the file's, and would delete
    // a read-only file.
    if (e.read_only) fail(Error::PathFileAccess);
    if (::unlink(e.host.c_str()) != 0) fail_host(errno);
    fs_.forget(dir_of(e.host));
  }
}

}  // namespace tarvo

// File channels on host file descriptors, with the DOS runtime's failures.
#include "dos/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "host/append_point.h"
#include "dos/dos_name.h"
#include "basic/error.h"
#include "basic/field_reading.h"
#include "host/host_error.h"
#include "basic/line_reading.h"
#include "host/regular_file.h"
#include "host/whole_file.h"

namespace tarvo {

namespace {

FileId id_of(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), true};
}

constexpr size_t kOutputBlock = 65536;
// A long part goes to the disk while the copy goes on, this much at a time: the sync
// before the scan pointer moves then waits only for its tail.
constexpr int64_t kWriteBehind = 4 << 20;

// Overwritten in place, cut to length when given up: ext4 flushes a file truncated to zero.
int cut_to_written(FileIo& io, int fd, int64_t written, int64_t stale) {
  if (written >= stale && written != 0) return 0;
  int r;
  do {
    r = io.ftruncate(fd, static_cast<off_t>(written));
  } while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

// Every seek is checked, so a file that cannot be positioned fails with its number.
int64_t seek_to_append(FileIo& io, int fd) {
  off_t at = append_point(io, fd).at;
  if (io.lseek(fd, at, SEEK_SET) < 0) fail_host(errno);
  return at;
}

}  // namespace

Files::~Files() {
  for (auto& c : channels_) {
    if (!c) continue;
    if (c->mode == Mode::Output) cut_to_written(io_, c->fd.get(), c->written, c->stale);
    c->fd.reset();
  }
}

Files::Channel& Files::get(int channel) {
  if (channel < 1 || channel > 255 || !channels_[channel]) fail(Error::BadFileNameOrNumber);
  return *channels_[channel];
}

bool Files::open_on(const HostPath& host, const FileId& id) const {
  for (int i = 1; i <= highest_; ++i) {
    const auto& c = channels_[static_cast<size_t>(i)];
    if (c && (c->host == host || (id.known && c->id == id))) return true;
  }
  return false;
}

// One stat of the named file tells it from every open one, known by its identity.
bool Files::open_on(const HostPath& host) const {
  bool any = false;
  for (int i = 1; i <= highest_; ++i) {
    const auto& c = channels_[static_cast<size_t>(i)];
    if (c && c->host == host) return true;
    any = any || c;
  }
  if (!any) return false;
  struct stat st;
  return io_.stat(host, st) == 0 && open_on(host, id_of(st));
}

int Files::free_channel() const {
  for (int i = 1; i <= 255; ++i)
    if (!channels_[i]) return i;
  fail(Error::TooManyFiles);
}

void Files::open(int channel, const DosPath& name, Mode mode, int record_length) {
  open_with(channel, name, mode, record_length, LastLink::Follow);
}

void Files::open_no_link(int channel, const DosPath& name, Mode mode) {
  open_with(channel, name, mode, 128, LastLink::Refuse);
}

void Files::open_with(int channel, const DosPath& name, Mode mode, int record_length,
                      LastLink last_link) {
  if (channel < 1 || channel > 255) fail(Error::BadFileNameOrNumber);
  if (channels_[channel]) fail(Error::FileAlreadyOpen);
  if (name.empty()) fail(Error::BadFileNameOrNumber);
  HostPath resolved = fs_.file_path(name, mode == Mode::Input);
  bool writing = mode == Mode::Output || mode == Mode::Append;
  if (writing && open_on(resolved, FileId{})) fail(Error::FileAlreadyOpen);

  std::unique_ptr<Channel> c = mode == Mode::Input && spare_input_ ? std::move(spare_input_)
                                                                     : std::make_unique<Channel>();
  c->mode = mode;
  c->host = std::move(resolved);
  const HostPath& host = c->host;
  c->record_length = record_length;
  struct stat st {};
  switch (mode) {
    case Mode::Input:
      c->fd = open_regular_file(io_, host, O_RDONLY, last_link, &st);
      break;
    case Mode::Output:
      c->fd = open_regular_file(io_, host, O_WRONLY | O_CREAT, last_link, &st);
      break;
    case Mode::Append:
      c->fd = open_regular_file(io_, host, O_RDWR | O_CREAT, last_link, &st);
      break;
    case Mode::Random:
      // The job only reads records, and only the BBS's own files: one that is missing
      // (a BBS being moved or restored) is not found, never created.
      c->fd = open_regular_file(io_, host, O_RDONLY, last_link, &st);
      break;
  }
  if (!c->fd) fail_host(errno);
  c->id = id_of(st);
  c->stale = st.st_size;
  // The same file open under another name is known by its identity, taken at the open:
  // a file just created is open nowhere, and nothing is written before this test.
  if (writing && open_on(host, c->id)) fail(Error::FileAlreadyOpen);
  if (mode != Mode::Input) fs_.created(host);

  if (mode == Mode::Append) c->first = seek_to_append(io_, c->fd.get());
  if (mode == Mode::Input) {
    // A read that stops short at the length the open found is the end of the file: no
    // read more to hear so (files the job reads are written before it reads them).
    Channel::Reading* r = &c->reading;  // the channel holds it as long as its source
    *r = {&io_, c->fd.get(), 0, static_cast<uint64_t>(st.st_size), false};
    if (c->in) {
      c->in->restart();  // a channel used before: its source reads through r as ever
    } else {
      c->in = std::make_unique<ByteSource>(
          [r](char* out, size_t size) -> size_t {
            if (r->ended) return 0;
            for (;;) {
              ssize_t n = r->io->read(r->fd, out, size);
              if (n >= 0) {
                r->at += static_cast<uint64_t>(n);
                r->ended = n == 0 || (static_cast<size_t>(n) < size && r->at >= r->length);
                return static_cast<size_t>(n);
              }
              if (errno != EINTR) fail_host(errno);
            }
          },
          [r](uint64_t offset) {
            if (r->io->lseek(r->fd, static_cast<off_t>(offset), SEEK_SET) < 0) fail_host(errno);
            r->at = offset;
            r->ended = false;
          });
    }
  }
  channels_[channel] = std::move(c);
  highest_ = std::max(highest_, channel);
}

void Files::write_out(Channel& c, std::string_view bytes) {
  // A file system is synced before the pointer moves only when bytes went to it.
  if (!bytes.empty()) written_.try_emplace(c.id.device, c.host.dir());
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = io_.write(c.fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      c.pending.clear();
      fail_host(e);
    }
    done += static_cast<size_t>(n);
    c.written += n;
  }
  if (c.written - c.behind >= kWriteBehind) {
    // Only a head start for the sync, which still follows: a failure here shows there.
    io_.start_writeback(c.fd.get(), static_cast<off_t>(c.first + c.behind), static_cast<off_t>(c.written - c.behind));
    c.behind = c.written;
  }
}

void Files::flush(Channel& c) {
  write_out(c, c.pending);
  c.pending.clear();
}

void Files::close(int channel) {
  Channel& c = get(channel);
  std::unique_ptr<Channel> held = std::move(channels_[channel]);
  Error failure = Error::None;
  try {
    if (c.mode != Mode::Input) flush(c);
  } catch (const BasicError& e) {
    failure = e.error();
  }
  if (c.mode == Mode::Output) {
    int e = cut_to_written(io_, c.fd.get(), c.written, c.stale);
    if (e != 0 && failure == Error::None) failure = error_for_host(e);
  }
  int closing = c.fd.close_checked();
  if (closing != 0 && failure == Error::None && c.mode != Mode::Input) failure = error_for_host(closing);
  if (c.mode == Mode::Input && !spare_input_) spare_input_ = std::move(held);
  if (failure != Error::None) fail(failure);
}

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

void Files::write(int channel, std::string_view text) {
  Channel& c = get(channel);
  if (c.mode == Mode::Input) fail(Error::BadFileMode);
  // A block's worth goes out from where it stands, never copied first.
  bool direct = c.pending.empty() && text.size() >= kOutputBlock;
  if (!direct) c.pending.append(text);
  if (direct || c.pending.size() >= kOutputBlock) {
    try {
      if (direct)
        write_out(c, text);
      else
        flush(c);
    } catch (const BasicError&) {
      std::unique_ptr<Channel> gone = std::move(channels_[channel]);
      if (gone->mode == Mode::Output) cut_to_written(io_, gone->fd.get(), gone->written, gone->stale);
      gone->fd.reset();  // a write that finds the disk full closes that file
      throw;
    }
  }
}

void Files::write_line(int channel, std::string_view text) {
  Channel& c = get(channel);
  if (c.mode != Mode::Input) c.pending.append(text);
  write(channel, "\r\n");
}

ByteSource& Files::input(int channel) {
  Channel& c = get(channel);
  if (c.mode != Mode::Input) fail(Error::InputPastEnd);
  return *c.in;
}

std::string Files::read_line(int channel) {
  Channel& c = get(channel);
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

void Files::save_whole(const DosPath& name, const std::string& text, Durability durability) {
  save_pieces(name, [&](const PieceWriter& write) { write(text); }, durability);
}

void Files::save_pieces(const DosPath& name, const std::function<void(const PieceWriter&)>& make,
                        Durability durability) {
  if (name.empty()) fail(Error::BadFileNameOrNumber);
  HostPath host = fs_.file_path(name, false);
  if (open_on(host)) fail(Error::FileAlreadyOpen);
  Replacement how;
  how.sync = durability == Durability::Synced;
  how.tell_unsynced_directory = true;
  std::optional<ReplacingFile> file;  // made at the first byte: no bytes at all remove the file
  std::string block;
  auto flush = [&] {
    if (!file) file.emplace(io_, host, how);
    file->write(block);
    block.clear();
  };
  block.reserve(kOutputBlock);
  make([&](std::string_view piece) {
    if (block.size() + piece.size() <= kOutputBlock) {
      block.append(piece);
      return;
    }
    if (!block.empty()) flush();
    if (piece.size() < kOutputBlock) {
      block.append(piece);
      return;
    }
    // a piece of a block or more goes out as it is, never copied
    if (!file) file.emplace(io_, host, how);
    file->write(piece);
  });
  if (!block.empty()) flush();
  if (!file) {
    replace_whole(io_, host, {}, durability);
    fs_.removed(host);
    return;
  }
  file->commit();
  fs_.created(host);
}

void Files::sync_written() {
  std::map<uint64_t, HostPath> written = std::move(written_);
  written_.clear();
  for (const auto& [device, dir] : written) {
    IoFd fd(io_, io_.open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) fail_host(errno, Error::PathNotFound);
    if (io_.syncfs(fd.get()) != 0) fail_host(errno);
  }
}

std::string_view Files::record(int channel, int64_t number) {
  Channel& c = get(channel);
  if (c.mode != Mode::Random) fail(Error::BadFileMode);
  if (number <= 0) fail(Error::BadRecordNumber);
  auto length = static_cast<size_t>(c.record_length);
  int64_t at = (number - 1) * c.record_length;
  size_t records = std::max<size_t>(1, kOutputBlock / length);
  if (!c.block || at < c.block_at || at + c.record_length > c.block_at + static_cast<int64_t>(records * length)) {
    if (!c.block) c.block = std::make_unique_for_overwrite<char[]>(records * length);
    c.block_at = at;
    c.block_filled = 0;
    size_t want = records * length;
    while (c.block_filled < want) {
      ssize_t n = io_.pread(c.fd.get(), c.block.get() + c.block_filled, want - c.block_filled,
                          static_cast<off_t>(at + static_cast<int64_t>(c.block_filled)));
      if (n < 0) {
        if (errno == EINTR) continue;
        fail_host(errno);
      }
      if (n == 0) break;
      c.block_filled += static_cast<size_t>(n);
    }
    // a record cut short by the end of the file goes on in zero bytes
    size_t whole = std::min(want, (c.block_filled + length - 1) / length * length);
    std::fill(c.block.get() + c.block_filled, c.block.get() + whole, '\0');
    c.block_filled = whole;
  }
  auto from = static_cast<size_t>(at - c.block_at);
  if (from + length > c.block_filled) {
    if (c.zeros.size() != length) c.zeros.assign(length, '\0');
    return c.zeros;
  }
  return std::string_view(c.block.get() + from, length);
}

int64_t Files::length(int channel) {
  Channel& c = get(channel);
  if (c.mode != Mode::Random) fail(Error::BadFileMode);
  struct stat st;
  if (io_.fstat(c.fd.get(), st) != 0) fail_host(errno);
  return st.st_size;
}

// A name without wildcards is one file, resolved as every open resolves it (the exact
// spelling, else the first in byte order), though host files differing only in case all
// match it.
std::vector<DirEntry> Files::matching(const DosPath& pattern) {
  auto found = fs_.list(pattern);
  std::string last = pattern.text().substr(pattern.text().find_last_of("\\/:") + 1);
  if (found.size() <= 1 || dos::has_wildcard(last)) return found;
  HostPath host = fs_.file_path(pattern, true);
  std::erase_if(found, [&](const DirEntry& e) { return e.host != host; });
  return found;
}

void Files::remove_if_present(const DosPath& pattern) { remove_entries(matching(pattern)); }

void Files::remove(const DosPath& pattern) {
  if (pattern.empty()) fail(Error::BadFileNameOrNumber);
  auto matching = this->matching(pattern);
  if (matching.empty()) {
    fs_.parent_dir(pattern);  // a missing directory is 76, not 53
    fail(Error::FileNotFound);
  }
  remove_entries(matching);
}

void Files::remove_chosen(const DosPath& pattern, const std::function<bool(const DirEntry&)>& choose,
                          const std::function<void()>& removed) {
  fs_.list_each_in(pattern, [&](const DirEntry& e, int dir_fd, const std::string& name) {
    if (!choose(e)) return;
    if (open_on(e.host, e.id)) fail(Error::FileAlreadyOpen);
    if (e.read_only) fail(Error::PathFileAccess);
    if (io_.unlinkat(dir_fd, name) != 0) fail_host(errno);
    fs_.removed(e.host);
    removed();
  });
}

void Files::remove_entries(const std::vector<DirEntry>& matching) {
  for (const auto& e : matching) {
    if (open_on(e.host, e.id)) fail(Error::FileAlreadyOpen);
    if (e.read_only) fail(Error::PathFileAccess);
    if (io_.unlink(e.host) != 0) fail_host(errno);
    fs_.removed(e.host);
  }
}

}  // namespace tarvo

// Numbered file channels: reading, writing, appending and fixed-length records.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "basic/byte_source.h"
#include "host/file_io.h"
#include "host/whole_file.h"
#include "dos/file_system.h"
#include "host/regular_file.h"

namespace tarvo {

// The job's file channels, each number named once: a section keeps at most one file open on each.
// The one file a section reads or writes by itself: tarvo.cfg, tarvo.ptr, DIRMES.SYS,
// SCAN.LOG.
inline constexpr int kMainChannel = 1;
// The part reference file tarvo.ref, written through the scan, read by the error reports.
inline constexpr int kReferenceChannel = 2;
// A message: a BBS message file being scanned, or a posting to the mail import file.
inline constexpr int kMessageChannel = 3;
// A copy: a part or correction file being written, an ERR file read into its report.
inline constexpr int kCopyChannel = 4;

enum class Mode { Input, Output, Append, Random };

class Files {
 public:
  explicit Files(FileSystem& fs) : fs_(fs), io_(fs.io()) {}
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Only regular files are opened (75 for anything else), and never with a wait.
  void open(int channel, const DosPath& name, Mode mode, int record_length = 128);
  // For a file named by a stranger: a symbolic link lying there is refused (75), never
  // written or read through.
  void open_no_link(int channel, const DosPath& name, Mode mode);
  void close(int channel);
  void close_all();
  int free_channel() const;

  // Output is gathered and written in large blocks; the line end goes on in place.
  void write(int channel, std::string_view text);
  void write_line(int channel, std::string_view text);
  std::string read_line(int channel);
  // The channel's bytes, for reading lines in pieces (line_reading.h).
  ByteSource& input(int channel);
  std::string read_field(int channel);
  double read_number(int channel);
  bool at_end(int channel);

  // Replaces a file with the text as a whole through the durable writer: any failure
  // leaves the old file usable, and a symbolic link in its place is refused (75).
  void save_whole(const DosPath& name, const std::string& text, Durability durability = Durability::Synced);
  // The same for a text made in pieces: `make` hands each piece to the writer it is
  // given, so that a file of thousands of records is never held whole. A text of no
  // bytes removes the file, as save_whole does.
  using PieceWriter = std::function<void(std::string_view)>;
  void save_pieces(const DosPath& name, const std::function<void(const PieceWriter&)>& make,
                   Durability durability = Durability::Synced);

  // Everything the channels wrote so far reaches the disk: one sync of each file system
  // bytes went to, none when no channel wrote a byte.
  void sync_written();

  // Zero bytes past the end. Records are read in blocks: the view holds until the next
  // record of the channel is asked for.
  std::string_view record(int channel, int64_t number);
  int64_t length(int channel);

  // Deletes every plain file matching a DOS name with wildcards.
  void remove(const DosPath& pattern);
  void remove_if_present(const DosPath& pattern);  // no match is no failure
  // Every plain file matching a DOS pattern with wildcards, as listed; each one chosen is
  // deleted in place, by its name in the directory listed.
  void remove_chosen(const DosPath& pattern, const std::function<bool(const DirEntry&)>& choose,
                     const std::function<void()>& removed);

 private:
  struct Channel {
    IoFd fd;
    Mode mode = Mode::Input;
    HostPath host;
    FileId id;
    std::string pending;
    int64_t written = 0;
    int64_t stale = 0;  // length of the earlier file an output channel overwrites
    int64_t first = 0;  // the offset the channel's writing began at
    int64_t behind = 0; // of the bytes written, those whose disk writes were begun
    // Where the reading of an input channel stands: a read that stops short at the length
    // the open found is the end of the file.
    struct Reading {
      FileIo* io = nullptr;
      int fd = -1;
      uint64_t at = 0, length = 0;
      bool ended = false;
    } reading;
    std::unique_ptr<ByteSource> in;
    int record_length = 128;
    std::unique_ptr<char[]> block;  // whole records from block_at on
    int64_t block_at = 0;
    size_t block_filled = 0;
    std::string zeros;  // a record wholly past the end
  };
  void open_with(int channel, const DosPath& name, Mode mode, int record_length,
                 LastLink last_link);
  Channel& get(int channel);
  bool open_on(const HostPath& host, const FileId& id) const;
  bool open_on(const HostPath& host) const;
  std::vector<DirEntry> matching(const DosPath& pattern);
  void remove_entries(const std::vector<DirEntry>& matching);
  void write_out(Channel& c, std::string_view bytes);
  void flush(Channel& c);
  FileSystem& fs_;
  FileIo& io_;
  std::map<uint64_t, HostPath> written_;  // file system (device) to a directory on it
  std::array<std::unique_ptr<Channel>, 256> channels_{};
  // The last input channel closed, with its reading buffer: a run reads thousands of
  // files one after the other, each on a channel made once.
  std::unique_ptr<Channel> spare_input_;
  int highest_ = 0;                       // no channel above it was ever opened
};

}  // namespace tarvo

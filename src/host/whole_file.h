// Files read and replaced as a whole: the one durable writer, for the job and the codec.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "host/file_io.h"
#include "host/regular_file.h"

namespace tarvo {

// The file's bytes; none when it does not exist. Refuse: a symbolic link in its place is
// refused with error 75.
std::optional<std::string> read_whole(FileIo& io, const HostPath& path,
                                      LastLink last_link = LastLink::Follow);

// The durable writer: a temporary file beside it, created exclusively and never through a
// link, written, synced, renamed over the file, and the directory synced, so a kill, a
// power loss or a failure at any point leaves the old file or the new one, and a file
// replaced has its new bytes and its new name on the disk. Every result is checked. A
// symbolic link (or anything but a plain file) lying where the file belongs is refused
// with error 75: it could point at any file of the host. Empty contents remove the file.
// Whole: the file still appears whole or not at all, but unsynced: for a report the run
// writes again each time, which no later run acts on.
enum class Durability { Synced, Whole };
void replace_whole(FileIo& io, const HostPath& path, std::string_view contents,
                   Durability durability = Durability::Synced);

// How a ReplacingFile goes about it.
struct Replacement {
  // Without: the file still appears whole or not at all, but a crash soon after may lose
  // it; for files nothing is deleted for, written many at a time.
  bool sync = true;
  // Without: a link lying at the name is replaced itself, never written through.
  bool refuse_links = true;
  // The new file under a hidden name of its own (.new-PID-N) instead of NAME.new: for a
  // directory where any other name may be a station's file.
  bool hidden_temporary = false;
  std::optional<mode_t> mode;          // exactly this, whatever the umask
  std::optional<std::time_t> modified;  // the modification time it gets
  // A directory sync that fails once the file is renamed is told on standard error, not
  // failed: the job's callers would act as if the file had not changed. 7plus fails it,
  // so that -k keeps the parts.
  bool tell_unsynced_directory = false;
};

// The durable writer for a file written in pieces: nothing shows at the name until
// commit(); one never committed (a failure, an exception) leaves the old file as it was
// and no new one. Every step is checked: a failure is fail() with its error number.
class ReplacingFile {
 public:
  ReplacingFile(FileIo& io, HostPath path, Replacement how = {});
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void write(std::string_view bytes);
  void commit();

 private:
  FileIo& io_;
  HostPath path_, temporary_;
  Replacement how_;
  IoFd dir_;  // opened before anything changes, when synced
  IoFd fd_;
  bool placed_ = false;
};

}  // namespace tarvo

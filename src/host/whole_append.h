// Appending a text to a file whole or not at all; finding and cutting off a cut append.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "host/file_io.h"
#include "host/whole_file.h"

namespace tarvo {

// Where an append went, so that it can be taken back.
struct Appended {
  off_t size_before = 0;    // the file's length before it
  off_t at = 0;             // where the appended bytes begin
  std::string overwritten;  // what stood from `at` on before (an end-of-file mark and its tail)
};

// Appends the text in one write: at the first end-of-file mark (0x1A) among the file's
// last 128 bytes, else at the true end of the file as it is at the moment of the write;
// a missing file is created. The text always begins a line: after a last line another
// program left without its line end, a CR LF goes first. A write or a close that fails
// (disk full, an I/O error) is undone, so the file is as it was and the failure is
// raised.
Appended append_whole(FileIo& io, const HostPath& path, const std::string& text);
// Puts the file back as it was before that append; nothing may have been appended since.
void undo_append(FileIo& io, const HostPath& path, const Appended& appended);

// Adds the bytes at the end of the file as they are, creating it (never through a link),
// and flushes them to the disk. Whole: not flushed, for a log no later run acts on.
void add_to_file(FileIo& io, const HostPath& path, const std::string& bytes,
                 Durability durability = Durability::Synced);

// How the file ends against a text that was being appended when a job died.
enum class AppendEnd { Other, Whole, Cut };
// Whole: it ends with the whole text. Cut: it ends with a beginning of the text that is
// no whole message itself (not ending in an "/EX" line); cut_length says how long.
AppendEnd append_end(FileIo& io, const HostPath& path, const std::string& text, int64_t& cut_length);
void cut_off(FileIo& io, const HostPath& path, int64_t bytes);

}  // namespace tarvo

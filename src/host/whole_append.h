// Appending a text to a file whole or not at all; finding and cutting off a cut append.
#pragma once

#include <cstdint>
#include <string>

#include "host/file_io.h"

namespace tarvo {

// Appends the text in one write: at the first end-of-file mark (0x1A) among the file's
// last 128 bytes, else at its end; a missing file is created. A write that fails part
// way (disk full, an I/O error) is undone, so the file is as it was and the failure is
// raised.
void append_whole(FileIo& io, const std::string& host_path, const std::string& text);

// How the file ends against a text that was being appended when a job died.
enum class AppendEnd { Other, Whole, Cut };
// Whole: it ends with the whole text. Cut: it ends with a beginning of the text that is
// no whole message itself (not ending in an "/EX" line); cut_length says how long.
AppendEnd append_end(FileIo& io, const std::string& host_path, const std::string& text, int64_t& cut_length);
void cut_off(FileIo& io, const std::string& host_path, int64_t bytes);

}  // namespace tarvo

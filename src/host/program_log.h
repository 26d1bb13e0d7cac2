// The programs' console output, kept in a log of bounded size in the job's directory.
#pragma once

#include <cstddef>
#include <string>

namespace tarvo {

// The log never grows past this: the oldest lines go first.
constexpr size_t kProgramLogBytes = 128 * 1024;

// Appends the text, control characters shown as ^X (the output of a stranger's file must
// not drive the sysop's terminal), then cuts the oldest lines when the log is over its
// size. A log that cannot be written loses the text: the run does not depend on it.
void append_program_log(const std::string& host_path, const std::string& text,
                        size_t limit = kProgramLogBytes);

// MM-DD-YYYY HH:MM:SS of now, the job's own date and time forms.
std::string log_stamp();

// The text with control characters but tab, CR and LF as ^X, DEL as ^?.
std::string visible_controls(const std::string& text);

}  // namespace tarvo

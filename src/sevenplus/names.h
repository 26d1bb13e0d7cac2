// Names and time stamps of 7PLUS files: the 8.3 name on the header, part file names,
// the labels in stop lines and the DOS packed stamp.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace sevenplus {

// The 8.3 name the header carries for a file name: upper case; the stem is the part
// before the last point cut to 8, the extension the part after it cut to 3; characters
// DOS does not allow in a name (blank, point, + , ; = [ ] and the like) become `_`.
// "a_rather_long_file_name.tar.gz" -> "A_RATHER.GZ", "my file.v1.txt" -> "MY_FILE_.TXT",
// "README" -> "README".
std::string dos_name(std::string_view file_name);

// "A_RATHER.GZ" -> "A_RATHER"; "README" -> "README".
std::string_view name_stem(std::string_view name);

// File name of a part as the encoder writes it: the stem in lower case with ".7pl" for a
// single part, else ".p01" .. ".pff" (lower-case hex).
std::string part_file_name(std::string_view stem, int part, int parts);

// Upper-case stem with the extension `ext` (without the point), e.g. ("test", "err")
// -> "TEST.ERR"; used for the names inside ERR and COR files.
std::string upper_name(std::string_view stem, std::string_view ext);

// DOS packed local time: date << 16 | time (two-second resolution); years before 1980
// give 1980-01-01 00:00:00.
std::uint32_t dos_stamp(std::time_t t);
// The local time a stamp stands for; -1 when the stamp holds no valid date.
std::time_t stamp_time(std::uint32_t stamp);
// "[2A4320A3]"
std::string stamp_text(std::uint32_t stamp);

}  // namespace sevenplus

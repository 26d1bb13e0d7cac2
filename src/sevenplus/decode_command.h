// `7plus DIR/NAME.P01 [-y] [-k]`: the receiving side.
//
// The argument may be a first part (NAME.P01, NAME.7PL), any further part (NAME.Pnn),
// a correction file (NAME.COR, NAME.Cnn) or any file holding parts (a joined NAME.UPL, a
// saved message). Further parts and every correction file of NAME are looked up beside
// it, in any letter case; when the first part is not there, any part starts the file.
// A part with no file stays missing: it ends the run with exit code 2, unless a
// correction fills it or -lost asks for its lines in the error report. The decoded file, or the error report NAME.ERR when lines are
// still missing, goes into the current directory.
//
// An incomplete file keeps everything it was made from, whatever -k says: its parts and
// correction files are its only state, and a correction that comes later must still
// find them. -k deletes them once the file is complete.
#pragma once

#include <string>

#include "sevenplus/command.h"

namespace sevenplus {

// True when `path` holds a 7PLUS header line, so that it is decoded rather than encoded.
bool holds_parts(const std::string& path);

int decode_command(const Command& c);

}  // namespace sevenplus

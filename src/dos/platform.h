// Everything the job reaches its host through: files, names, console, commands, clock, disk.
#pragma once

#include <string>

#include "host/clock.h"
#include "dos/command.h"
#include "host/disk_free.h"
#include "host/file_io.h"
#include "dos/file_system.h"
#include "dos/files.h"
#include "host/screen.h"

namespace tarvo {

struct Platform {
  FileSystem& fs;
  Files& files;
  Screen& screen;
  CommandRunner& commands;
  Clock& clock;
  DiskSpace& disk;
  FileIo& io;  // the one the file system and the channels use

  // The 124-character limit of the command interpreter, then the command itself;
  // the console output so far goes out before it; whatever it did to the directories,
  // each name index is checked against its directory before its next use.
  void run_command(const std::string& line, const Reach& reach = {});
};

}  // namespace tarvo

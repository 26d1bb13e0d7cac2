// Everything the job reaches its host through: files, names, console, commands, clock, disk.
#pragma once

#include <string>

#include "system/clock.h"
#include "system/command.h"
#include "system/disk_free.h"
#include "system/file_system.h"
#include "system/files.h"
#include "system/screen.h"

namespace tarvo {

struct Platform {
  FileSystem& fs;
  Files& files;
  Screen& screen;
  CommandRunner& commands;
  Clock& clock;
  DiskSpace& disk;

  // The 124-character limit of the command interpreter, then the command itself;
  // the console output so far goes out before it; whatever it did to the directories,
  // each name index is checked against its directory before its next use.
  void run_command(const std::string& line);
};

}  // namespace tarvo

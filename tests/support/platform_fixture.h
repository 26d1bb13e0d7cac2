// A platform on a temporary directory, with a console model, a recording command runner,
// a clock that stands still and a disk of a set free space.
#pragma once

#include <gtest/gtest.h>

#include "settings/run_state.h"
#include "support/fake_host.h"
#include "support/fake_runner.h"
#include "support/recording_io.h"
#include "support/temp_dir.h"
#include "dos/platform.h"

namespace tarvo::testing {

class PlatformTest : public ::testing::Test {
 protected:
  fs::path at(const std::string& name) const { return tmp.path() / name; }

  TempDir tmp;
  InDir in{tmp.path()};
  RecordingFileIo io;
  FileSystem names{io};
  Files files{names};
  Screen screen{Screen::Output::None};
  FakeCommandRunner runner{names};
  FakeClock clock;
  FakeDiskSpace disk;
  Platform p{names, files, screen, runner, clock, disk, io};
  RunState state;
};

}  // namespace tarvo::testing

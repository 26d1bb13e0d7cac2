// A platform on a temporary directory tree for the harnesses that read and write files:
// the job's directory is <root>/job, its parts directory <root>/job/parts, and the
// process's current directory is the job's directory, as when the job runs.
#pragma once

#include <unistd.h>

#include <memory>

#include "settings/run_state.h"
#include "support/fake_host.h"
#include "support/fake_runner.h"
#include "support/temp_dir.h"
#include "dos/platform.h"

namespace tarvo::fuzzing {

struct FuzzPlatform {
  testing::fs::path root() const { return tmp.path(); }
  testing::fs::path job() const { return root() / "job"; }
  testing::fs::path parts() const { return job() / "parts"; }

  // Everything the last input left in the parts directory goes, and every file is closed.
  void reset() {
    try {
      files.close_all();
    } catch (const BasicError&) {
    }
    for (auto& e : testing::fs::directory_iterator(parts())) testing::fs::remove_all(e.path());
    names.after_command();  // the files went behind the name index's back
  }

  static bool enter(const testing::fs::path& job) {
    testing::fs::create_directories(job / "parts");
    if (::chdir(job.c_str()) != 0) std::abort();
    return true;
  }

  testing::TempDir tmp;
  bool entered = enter(tmp.path() / "job");
  FileSystem names;  // made in the job's directory: its start directory
  Files files{names};
  Screen screen{Screen::Output::None};
  testing::FakeCommandRunner runner{names};
  testing::FakeClock clock;
  testing::FakeDiskSpace disk;
  Platform p{names, files, screen, runner, clock, disk, host_file_io()};
};

}  // namespace tarvo::fuzzing

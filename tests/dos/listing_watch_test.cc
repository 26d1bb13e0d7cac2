// A directory's listing kept across outside commands: what another program made, deleted
// or moved there is seen at the next lookup, from the host's notices or by reading again.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <string>

#include "dos/file_system.h"
#include "support/fake_environment.h"
#include "support/recording_io.h"
#include "support/temp_dir.h"

namespace tarvo {
namespace {

using testing::FakeEnvironment;
using testing::InDir;
using testing::IoCall;
using testing::RecordingFileIo;
using testing::TempDir;
using testing::write_bytes;
namespace fs = std::filesystem;

class ListingWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp.path() / "job");
    fs::create_directories(tmp.path() / "parts");
    fs::create_directories(tmp.path() / "elsewhere");
    env.variables["TARVO_DRIVE_C"] = tmp.path().string();
  }
  fs::path parts() const { return tmp.path() / "parts"; }
  // The host name a lookup of the index alone gives (a new name in lower case).
  std::string looked_up(FileSystem& files, const std::string& name) {
    HostPath found = files.file_path(DosPath("C:\\PARTS\\" + name), false);
    return std::string(found.name());
  }
  TempDir tmp;
  FakeEnvironment env;
};

struct OutsideChange {
  const char* what;
  std::function<void(const fs::path& parts, const fs::path& elsewhere)> change;
  const char* name;      // looked up after the command
  const char* expected;  // its host name
};

const std::vector<OutsideChange>& outside_changes() {
  static const std::vector<OutsideChange> cases = {
      {"created in another letter case", [](const fs::path& p, const fs::path&) { write_bytes(p / "New.P01", "x"); },
       "NEW.P01", "New.P01"},
      {"created beside one of another case: the first in byte order",
       [](const fs::path& p, const fs::path&) { write_bytes(p / "OLD.P02", "x"); }, "old.p02", "OLD.P02"},
      {"created in the exact spelling looked up",
       [](const fs::path& p, const fs::path&) { write_bytes(p / "old.P02", "x"); }, "old.P02", "old.P02"},
      {"deleted", [](const fs::path& p, const fs::path&) { fs::remove(p / "Gone.P01"); }, "GONE.P01", "gone.p01"},
      {"renamed in", [](const fs::path& p, const fs::path& e) { fs::rename(e / "moved.p01", p / "MOVED.p01"); },
       "MOVED.P01", "MOVED.p01"},
      {"renamed out", [](const fs::path& p, const fs::path& e) { fs::rename(p / "Out.P01", e / "out.p01"); },
       "OUT.P01", "out.p01"},
      {"renamed within", [](const fs::path& p, const fs::path&) { fs::rename(p / "Out.P01", p / "Kept.P01"); },
       "KEPT.P01", "Kept.P01"},
      {"the directory moved away and another made at its path",
       [](const fs::path& p, const fs::path& e) {
         fs::rename(p, e / "old-parts");
         fs::create_directory(p);
         write_bytes(p / "Other.P01", "x");
       },
       "OTHER.P01", "Other.P01"},
  };
  return cases;
}

// A directory is watched once a program has changed it and it holds more than a few names:
// one that many, read once again after a first command.
void fill(const fs::path& parts) {
  for (int n = 0; n <= 64; ++n) write_bytes(parts / ("f" + std::to_string(n) + ".p03"), "");
}
void first_command(FileSystem& files, const fs::path& parts) {
  write_bytes(parts / "first.p04", "x");
  files.after_command();
  ASSERT_EQ(files.file_path(DosPath("C:\\PARTS\\FIRST.P04"), false).name(), "first.p04");
}

void lay_out(const fs::path& parts, const fs::path& elsewhere) {
  for (const char* n : {"Gone.P01", "Out.P01", "Old.P02"}) write_bytes(parts / n, "x");
  fill(parts);
  write_bytes(elsewhere / "moved.p01", "x");
}

TEST_F(ListingWatchTest, AnOutsideChangeAfterAListingIsSeenAtTheNextLookupWithoutReadingAgain) {
  for (const auto& c : outside_changes()) {
    SCOPED_TRACE(c.what);
    fs::remove_all(parts());
    fs::remove_all(tmp.path() / "elsewhere");
    fs::create_directories(parts());
    fs::create_directories(tmp.path() / "elsewhere");
    lay_out(parts(), tmp.path() / "elsewhere");
    InDir in(tmp.path() / "job");
    RecordingFileIo io;
    FileSystem files(io, env);
    EXPECT_NE(looked_up(files, c.name), c.expected) << "before the command";
    first_command(files, parts());
    c.change(parts(), tmp.path() / "elsewhere");
    files.after_command();
    EXPECT_EQ(looked_up(files, c.name), c.expected);
    bool replaced = std::string(c.what).find("directory") != std::string::npos;
    EXPECT_EQ(io.count(IoCall::ReadDir, "parts"), replaced ? 3 : 2)
        << "the notices kept the names; only another directory at the path is read";
  }
}

// More names made and deleted than the host queues notices for.
void overflow_the_queue(const fs::path& dir) {
  long queued = 16384;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
  for (long n = 0; n <= queued / 2; ++n) write_bytes(dir / ("f" + std::to_string(n)), "");
  for (long n = 0; n <= queued / 2; ++n) fs::remove(dir / ("f" + std::to_string(n)));
}

// A directory of a few names is read again, never watched: a run that takes no watch is
// not kept waiting at its end while the host lets its queue go.
TEST_F(ListingWatchTest, ADirectoryOfAFewNamesIsReadAgainNotWatched) {
  write_bytes(parts() / "Gone.P01", "x");
  InDir in(tmp.path() / "job");
  RecordingFileIo io;
  FileSystem files(io, env);
  EXPECT_EQ(looked_up(files, "GONE.P01"), "Gone.P01");
  for (int command = 0; command < 3; ++command) {
    write_bytes(parts() / ("new" + std::to_string(command) + ".p01"), "x");
    files.after_command();
    EXPECT_EQ(looked_up(files, "NEW" + std::to_string(command) + ".P01"), "new" + std::to_string(command) + ".p01");
  }
  EXPECT_EQ(io.count(IoCall::ReadDir, "parts"), 4);
  EXPECT_EQ(io.count(IoCall::WatchQueue), 0);
}

TEST_F(ListingWatchTest, WithoutTrustworthyNoticesADirectoryIsReadAgainWhenItsStampChanged) {
  struct Fallback {
    const char* what;
    std::function<void(RecordingFileIo&)> before;  // before the first lookup
    std::function<void(RecordingFileIo&, const fs::path& parts)> after;  // with the outside change
  };
  const std::vector<Fallback> cases = {
      {"no queue to be had", [](RecordingFileIo& io) { io.fail(IoCall::WatchQueue, EMFILE); }, {}},
      {"the user's watches used up", [](RecordingFileIo& io) { io.fail_always(IoCall::Watch, ENOSPC); }, {}},
      {"a queue that cannot be read", {}, [](RecordingFileIo& io, const fs::path&) { io.fail(IoCall::Read, EIO, 1, "inotify"); }},
      {"an overflowed queue", {}, [](RecordingFileIo&, const fs::path& p) { overflow_the_queue(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(parts());
    fs::create_directories(parts());
    write_bytes(parts() / "Gone.P01", "x");
    fill(parts());
    InDir in(tmp.path() / "job");
    RecordingFileIo io;
    if (c.before) c.before(io);
    FileSystem files(io, env);
    EXPECT_EQ(looked_up(files, "GONE.P01"), "Gone.P01");
    EXPECT_EQ(looked_up(files, "NEW.P01"), "new.p01");
    first_command(files, parts());
    if (c.after) c.after(io, parts());
    fs::remove(parts() / "Gone.P01");
    write_bytes(parts() / "New.p01", "x");
    files.after_command();
    EXPECT_EQ(looked_up(files, "GONE.P01"), "gone.p01");
    EXPECT_EQ(looked_up(files, "NEW.P01"), "New.p01");
    EXPECT_EQ(io.count(IoCall::ReadDir, "parts"), 3);
    // and the listing read again is as good as the first
    write_bytes(parts() / "Later.P01", "x");
    files.after_command();
    EXPECT_EQ(looked_up(files, "LATER.P01"), "Later.P01");
  }
}

}  // namespace
}  // namespace tarvo

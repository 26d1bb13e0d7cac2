// A program the job starts reads nothing of the job's own standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/temp_dir.h"
#include "dos/command.h"

namespace tarvo {
namespace {

using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;
namespace fs = std::filesystem;

// The test process's standard input replaced by a file for as long as it lives.
class StandardInputFrom {
 public:
  explicit StandardInputFrom(const fs::path& file) : saved_(::dup(0)) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::dup2(fd, 0);
      ::close(fd);
    }
  }
  ~StandardInputFrom() {
    ::dup2(saved_, 0);
    ::close(saved_);
  }
  StandardInputFrom(const StandardInputFrom&) = delete;
  StandardInputFrom& operator=(const StandardInputFrom&) = delete;

 private:
  int saved_;
};

TEST(CommandInput, TheProgramsStandardInputIsEmpty) {
  TempDir tmp;
  fs::path program = tmp.path() / "record";
  write_bytes(program, "#!/bin/sh\ncat > \"$0.stdin\"\n");
  fs::permissions(program, fs::perms::owner_all);
  write_bytes(tmp.path() / "keys.txt", "Y\nY\n");
  testing::InDir in(tmp.path());
  FileSystem names;
  Files files(names);
  Screen screen(Screen::Output::None);
  HostCommandRunner runner(names, files, screen);
  {
    StandardInputFrom keys(tmp.path() / "keys.txt");
    ASSERT_EQ(read_bytes("/dev/stdin"), "Y\nY\n") << "the job itself has keys waiting";
    runner.run(program.string() + " -y", {});
  }
  ASSERT_TRUE(fs::exists(tmp.path() / "record.stdin")) << "the program ran";
  EXPECT_EQ(read_bytes(tmp.path() / "record.stdin"), "");
}

}  // namespace
}  // namespace tarvo

// A read-only file refuses writing and deleting (error 75) whoever runs the job: as root
// the checks run as an unprivileged user, for whom the permissions hold.
#include <gtest/gtest.h>

#include "support/errors.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "dos/files.h"

namespace tarvo {
namespace {

using testing::as_unprivileged_user;
using testing::error_of;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;
namespace fs = std::filesystem;

TEST(ReadOnlyFile, WritingAppendingAndDeletingAreRefused) {
  TempDir tmp;
  fs::path file = tmp.path() / "locked.txt";
  write_bytes(file, "kept");
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  // The directory is the owner's alone to change, so deleting is refused by the file's
  // read-only state and not by the directory.
  auto attempt = [&](const std::function<void(Files&)>& step) {
    return as_unprivileged_user([&] {
      FileSystem names;
      Files files(names);
      return error_of([&] { step(files); });
    });
  };
  ASSERT_EQ(attempt([&](Files& f) { f.open(1, testing::dos_path(file), Mode::Input); }), 0)
      << "the file is in reach";
  struct Case {
    const char* what;
    std::function<void(Files&)> step;
  } cases[] = {
      {"writing", [&](Files& f) { f.open(1, testing::dos_path(file), Mode::Output); }},
      {"appending", [&](Files& f) { f.open(1, testing::dos_path(file), Mode::Append); }},
      {"deleting", [&](Files& f) { f.remove(testing::dos_path(file)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(attempt(c.step), 75);
    EXPECT_EQ(read_bytes(file), "kept");
  }
}

}  // namespace
}  // namespace tarvo

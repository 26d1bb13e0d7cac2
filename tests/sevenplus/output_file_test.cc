// Output files: whole or not at all, never written through a planted link.
#include "sevenplus/file_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "corpus.h"
#include "program.h"
#include "sevenplus/failure.h"

namespace {

namespace fs = std::filesystem;
using sevenplus::Output;
using sevenplus::Failure;

std::size_t entries(const std::string& dir) {
  // Counts direct entries, dot files included, so a leftover .new- file raises the count while the
  // contents of a subdirectory do not.
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Gives 0 when `f` returns normally. Exceptions other than Failure pass through and fail the test
// instead of turning into a code.
int failure_code(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& e) {
    return e.code();
  }
  return 0;
}

TEST(SevenplusOutput, ReplacesTheTargetWithItsTimeAndLeavesNothingElse) {
  program::TempDir tmp;
  const std::string target = tmp.path() + "/out.bin";
  program::write_file(target, "old");
  sevenplus::write_output(target, "new bytes", Output::Sync::Yes, 981173106);
  EXPECT_EQ(corpus::read_file(target), "new bytes");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 981173106);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // One entry means that the old file was replaced under its own name and no file used on the way
  // stayed behind.
  EXPECT_EQ(entries(tmp.path()), 1u);
}

TEST(SevenplusOutput, NeverWritesThroughALinkPlantedUnderItsOwnName) {
  program::TempDir tmp;
  const std::string outside = tmp.path() + "/outside";
  program::write_file(outside, "keep");
  // Every name the new file may take next in this process, taken by a link.
  for (int n = 0; n < 60; ++n)
    fs::create_symlink(outside, tmp.path() + "/.new-" + std::to_string(::getpid()) + "-" + std::to_string(n));
  const std::string target = tmp.path() + "/out.bin";
  // Refusing to write would protect the link's target too, so success is demanded as well: a taken
  // name must be got over, not reported.
  EXPECT_EQ(failure_code([&] { sevenplus::write_output(target, "data", Output::Sync::Yes); }), 0);
  EXPECT_EQ(corpus::read_file(target), "data");
  EXPECT_EQ(corpus::read_file(outside), "keep");
  // The result must be a file of its own. Reading "data" through a link at the target would
  // satisfy the content check alone.
  EXPECT_FALSE(fs::is_symlink(target));
}

TEST(SevenplusOutput, AFailedStepLeavesTheTargetAndNoNewFile) {
  program::TempDir tmp;
  struct Case {
    const char* what;
    std::string target;
  } cases[] = {
      {"no such directory", tmp.path() + "/none/out.bin"},
      {"a directory holds the name", tmp.path() + "/busy"},
  };
  // The directory is given a file so that it is not empty; a rename cannot replace it, and the
  // write has to fail at the target's name.
  fs::create_directory(tmp.path() + "/busy");
  program::write_file(tmp.path() + "/busy/inside", "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(failure_code([&] { sevenplus::write_output(c.target, "data", Output::Sync::No); }), sevenplus::kExitWriteFailed);
    // Both cases expect 1, because the file inside busy/ is not counted and the missing directory
    // none/ must not be created by the attempt.
    EXPECT_EQ(entries(tmp.path()), 1u) << "only busy/";
  }
  // Not committed: nothing appears.
  { Output f(tmp.path() + "/half.bin", Output::Sync::Yes); f.write("half"); }
  // The Output left its scope without a commit, so its destructor has to drop what was written,
  // under the final name and any other.
  EXPECT_FALSE(fs::exists(tmp.path() + "/half.bin"));
  EXPECT_EQ(entries(tmp.path()), 1u);
}

}  // namespace

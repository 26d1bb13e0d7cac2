/*
 * Turns DOS command lines into host program calls and checks each stage: splitting the line,
 * finding the program, and starting it with DOS paths rewritten as host paths. The earlier tests
 * call the parsing and search functions directly, while those on `RunnerTest` go through
 * `Platform::run_command` with a real shell script. The fixture sets the drive and `PATH`
 * variables before a test builds its `HostPlatform`, and the script appends what it was given to
 * `record.log`, which the test then reads back.
 */
#include "dos/command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/errors.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"
#include "dos/platform.h"
#include "host/program_dir.h"

namespace tarvo {
namespace {

using namespace testing;
namespace fs = std::filesystem;

TEST(Command, WordsAndRedirection) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
    std::optional<std::string> redirect;
  } cases[] = {
      {"7plus C:\\P\\A.P01 -y -k > NUL", {"7plus", "C:\\P\\A.P01", "-y", "-k"}, "NUL"},
      {"DEL *.ERR", {"DEL", "*.ERR"}, std::nullopt},
      {"  SCAN   a  >out.txt", {"SCAN", "a"}, "out.txt"},
      {"prog a > C:\\LOG.TXT", {"prog", "a"}, "C:\\LOG.TXT"},
      {"", {}, std::nullopt},
      {"7plus \"C:\\P\\MY FILE.P01\" -y", {"7plus", "C:\\P\\MY FILE.P01", "-y"}, std::nullopt},
      {"x \"\" y", {"x", "", "y"}, std::nullopt},
  };
  // Quotes hold blanks together and are not part of the word, and `""` still counts as a word, so
  // `x "" y` gives three. The redirect target leaves the word list whether or not a blank follows
  // the `>`.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto parsed = parse_command(c.line);
    EXPECT_EQ(parsed.words, c.words);
    EXPECT_EQ(parsed.redirect, c.redirect);
  }
  // `command_word` is the way back: it adds quotes where a blank would otherwise make
  // `parse_command` split the path in two.
  EXPECT_EQ(command_word("C:\\P\\A.P01"), "C:\\P\\A.P01");
  EXPECT_EQ(command_word("C:\\P\\MY FILE.P01"), "\"C:\\P\\MY FILE.P01\"");
  EXPECT_TRUE(is_dos_path("C:\\X"));
  EXPECT_TRUE(is_dos_path("c:x"));
  EXPECT_TRUE(is_dos_path("parts\\a.p01"));
  // A drive letter or a backslash makes a path. A leading slash does not, so options such as
  // `/NOMEM` reach the program unchanged.
  EXPECT_FALSE(is_dos_path("-y"));
  EXPECT_FALSE(is_dos_path("/NOMEM"));
}

TEST(Command, ProgramSearchUsesAbsolutePathEntriesOnly) {
  TempDir tmp;
  auto make = [&](const fs::path& p) {
    write_bytes(p, "#!/bin/sh\n");
    fs::permissions(p, fs::perms::owner_all);
  };
  make(tmp.path() / "bin1" / "Scan");
  make(tmp.path() / "bin2" / "SCAN");
  make(tmp.path() / "here" / "7plus");
  // This file has the right name but no execute permission, so the searches for `7plus` in bin1
  // below must pass it by.
  write_bytes(tmp.path() / "bin1" / "7plus", "not executable");
  std::string bin1 = (tmp.path() / "bin1").string(), bin2 = (tmp.path() / "bin2").string();
  InDir in(tmp.path() / "here");
  // An exact name in a later entry beats another letter case in an earlier one: bin1 holds `Scan`
  // and comes first, yet `SCAN` is found in bin2.
  EXPECT_EQ(find_program("SCAN", bin1 + ":" + bin2), bin2 + "/SCAN") << "exact name first";
  EXPECT_EQ(find_program("scan", bin1 + ":" + bin2), bin1 + "/Scan") << "then any letter case";
  EXPECT_EQ(find_program("7plus", ".::here:" + bin1), std::nullopt)
      << "never the current directory, an empty or a relative entry";
  // The path leads to an executable both from the current directory and from bin1, so the empty
  // result shows that a name with directory parts is not searched for.
  EXPECT_EQ(find_program("../here/7plus", bin1), std::nullopt);

  make(tmp.path() / "programs" / "scan");
  std::string programs = (tmp.path() / "programs").string();
  EXPECT_EQ(find_program("SCAN", bin2, programs), programs + "/scan")
      << "the program directory before PATH, in any letter case";
  EXPECT_EQ(find_program("7plus", bin1, programs), std::nullopt);
}

// An absolute variable is taken as it stands, even though the test creates no such directory. A
// relative one gives no directory at all instead of falling back, and an empty one counts as
// unset. Without the variable, `../libexec/tarvo` beside the executable's directory is tried, then
// `libexec/tarvo` inside it; the `..` stays in the result, which is compared as text.
TEST(Command, ProgramDirectoryRule) {
  TempDir tmp;
  fs::create_directories(tmp.path() / "usr" / "bin");
  fs::create_directories(tmp.path() / "usr" / "libexec" / "tarvo");
  fs::create_directories(tmp.path() / "build" / "libexec" / "tarvo");
  std::string root = tmp.path().string();
  struct Case {
    const char* variable;
    std::string exe_dir;
    std::optional<std::string> dir;
  } cases[] = {
      {nullptr, root + "/usr/bin", root + "/usr/bin/../libexec/tarvo"},
      {nullptr, root + "/build", root + "/build/libexec/tarvo"},
      {nullptr, root, std::nullopt},
      {"", root + "/build", root + "/build/libexec/tarvo"},
      {"/opt/decoders", root + "/usr/bin", "/opt/decoders"},
      {"decoders", root + "/usr/bin", std::nullopt},
  };
  for (const Case& c : cases) {
    // A null pointer cannot be made into a `std::string`, so the unset case is spelled out for the
    // trace.
    SCOPED_TRACE(std::string(c.variable ? c.variable : "(unset)") + " " + c.exe_dir);
    EXPECT_EQ(program_dir_for(c.variable, c.exe_dir), c.dir);
  }
}

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp.path() / "job");
    fs::create_directories(tmp.path() / "bin");
    fs::create_directories(tmp.path() / "Parts");
    write_bytes(tmp.path() / "Parts" / "Picture.P01", "x");
    // The script ends each argument with `|`, which makes word boundaries visible, then adds its
    // working directory. `stdin=` appears only if `read` gets a line, so its absence in the
    // expected text shows an empty standard input. The final `echo out` gives the redirection
    // something to catch.
    write_bytes(tmp.path() / "bin" / "record",
                "#!/bin/sh\n{ printf '%s|' \"$@\"; printf 'cwd=%s|' \"$PWD\"; "
                "read line && printf 'stdin=%s' \"$line\"; echo; } >> \"$TARVO_RECORD\"\n"
                "echo out\n");
    fs::permissions(tmp.path() / "bin" / "record", fs::perms::owner_all);
    ::setenv("TARVO_DRIVE_C", tmp.path().c_str(), 1);
    // in the directory it runs in: all a program with no reach of its own may write
    ::setenv("TARVO_RECORD", (tmp.path() / "job" / "record.log").c_str(), 1);
    // `PATH` has to be set where the tests run. The old value stays behind the fixture's own `bin`
    // and is put back in `TearDown`.
    saved_path = std::getenv("PATH");
    ::setenv("PATH", ((tmp.path() / "bin").string() + ":" + saved_path).c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TARVO_DRIVE_C");
    ::setenv("PATH", saved_path.c_str(), 1);
  }
  std::string recorded() { return read_bytes(tmp.path() / "job" / "record.log"); }

  TempDir tmp;
  std::string saved_path;
};

// The job's platform with the host command runner, started in the tree's job directory.
struct HostPlatform {
  explicit HostPlatform(const fs::path& job) : in(job) {}
  // Members are built in this order: the job directory is entered before `FileSystem` exists, and
  // each object exists before the one that takes it.
  InDir in;
  FileSystem names;
  Files files{names};
  Screen screen{Screen::Output::None};
  HostCommandRunner runner{names, files, screen};
  testing::FakeClock clock;
  testing::FakeDiskSpace disk;
  Platform p{names, files, screen, runner, clock, disk, host_file_io()};
};

TEST_F(RunnerTest, ArgumentsAsHostPathsWithoutAShell) {
  HostPlatform host(tmp.path() / "job");
  Platform& p = host.p;
  p.run_command("record C:\\PARTS\\PICTURE.P01 C:\\PARTS\\NEW.P01 C:\\DEC\\*.* -y /NOMEM > NUL");
  std::string root = tmp.path().string();
  // An existing file gets its host spelling (`Parts/Picture.P01`), a new name is put in lower
  // case, and the pattern keeps its wildcards although `dec` does not exist.
  EXPECT_EQ(recorded(), root + "/Parts/Picture.P01|" + root + "/Parts/new.p01|" + root +
                            "/dec/*.*|-y|/NOMEM|cwd=" + root + "/job|\n");
  // The script appends, so without this the next `recorded()` would return both runs.
  fs::remove(tmp.path() / "job" / "record.log");
  // With a shell in between, the first word would create `pwned` in the job directory and `;`
  // would end the command. Here they arrive as plain arguments.
  p.run_command("record $(touch${IFS}pwned) ;rm `x` > C:\\JOB\\OUT.TXT");
  EXPECT_EQ(recorded(), "$(touch${IFS}pwned)|;rm|`x`|cwd=" + root + "/job|\n");
  EXPECT_EQ(read_bytes(tmp.path() / "job" / "out.txt"), "out\n");
  EXPECT_FALSE(fs::exists(tmp.path() / "job" / "pwned"));
}

TEST_F(RunnerTest, MissingProgramsDelAndTheLineLimit) {
  HostPlatform host(tmp.path() / "job");
  Platform& p = host.p;
  Screen& screen = host.screen;
  write_bytes(tmp.path() / "job" / "7plus", "#!/bin/sh\ntouch ran\n");
  fs::permissions(tmp.path() / "job" / "7plus", fs::perms::owner_all);
  // The inherited `PATH` must hold no `7plus` either, or the message below would not appear.
  p.run_command("7plus x");
  EXPECT_EQ(screen.row(1), "Bad command or file name");
  EXPECT_FALSE(fs::exists(tmp.path() / "job" / "ran")) << "a program in the current directory";

  write_bytes(tmp.path() / "job" / "a.err", "");
  write_bytes(tmp.path() / "job" / "b.ERR", "");
  p.run_command("del *.ERR");
  EXPECT_FALSE(fs::exists(tmp.path() / "job" / "a.err"));
  EXPECT_FALSE(fs::exists(tmp.path() / "job" / "b.ERR"));
  p.run_command("DEL C:\\JOB\\TARVO.REF");
  // The message stands in row 2, directly after the first one, so the successful `del` before it
  // printed nothing.
  EXPECT_EQ(screen.row(2), "File not found");

  // The limit counts the whole line: 7 characters of `record ` plus 117 make 124, which is
  // accepted, and one more raises error 5.
  std::string line = "record " + std::string(117, 'a');
  ASSERT_EQ(line.size(), 124u);
  EXPECT_EQ(error_of([&] { p.run_command(line); }), 0);
  EXPECT_EQ(error_of([&] { p.run_command(line + "a"); }), 5);
}

}  // namespace
}  // namespace tarvo

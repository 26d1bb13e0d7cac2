// A program started by the job: what it inherits, how far it reaches, and how a limit
// stops it.
#include "host/spawn.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace tarvo {
namespace {

using testing::read_bytes;
using testing::TempDir;
namespace fs = std::filesystem;

struct Ran {
  SpawnOutcome outcome;
  std::string output;
};

Ran shell(const std::string& script, const std::vector<Grant>& grants, Limits limits = {},
          RuleSources* sources = nullptr) {
  SpawnRequest q;
  q.program = "/bin/sh";
  q.argv = {"sh", "-c", script};
  q.env = clean_environment({"TARVO_MARK=kept"});
  std::vector<Grant> all = system_grants();
  all.insert(all.end(), grants.begin(), grants.end());
  Ruleset ruleset(all, sources);
  q.ruleset = &ruleset;
  q.limits = limits;
  UniqueFd out = output_buffer();
  q.output_fd = out.get();
  Ran r;
  r.outcome = spawn_and_wait(q);
  r.output = output_tail(out.get(), 1 << 20);
  return r;
}

TEST(Spawn, WhatTheProgramInherits) {
  ::setenv("SECRET_OF_THE_JOB", "x", 1);
  Ran r = shell("ls /proc/self/fd | tr '\\n' ' '; echo; env | sort | tr '\\n' ' '; echo; cat; echo end",
                {{"/proc", Access::Read}});
  ::unsetenv("SECRET_OF_THE_JOB");
  EXPECT_EQ(r.outcome.stop, Stop::None);
  EXPECT_EQ(r.outcome.status, 0);
  // 0, 1, 2 and the one ls opens to list them
  EXPECT_EQ(r.output.substr(0, r.output.find('\n')), "0 1 2 3 ");
  EXPECT_EQ(r.output.find("SECRET_OF_THE_JOB"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("TARVO_MARK=kept"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\nend\n"), std::string::npos) << "stdin is empty: " << r.output;
}

TEST(Spawn, LimitsStopAProgramAndSayWhich) {
  TempDir tmp;
  struct Case {
    const char* what;
    std::string script;
    Limits limits;
    Stop stop;
  };
  const std::vector<Case> cases = {
      {"cpu", "while :; do :; done", {1, 0, 0, 0}, Stop::CpuTime},
      {"file", "exec head -c 300000 /dev/zero > " + (tmp.path() / "big").string(), {0, 100000, 0, 0},
       Stop::FileSize},
      {"ends by itself", "exit 3", {5, 100000, 0, 0}, Stop::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ran r = shell(c.script, {{tmp.path(), Access::ReadWrite}}, c.limits);
    EXPECT_EQ(r.outcome.stop, c.stop);
  }
  EXPECT_LE(fs::file_size(tmp.path() / "big"), 100000u);
}

TEST(Spawn, LandlockKeepsAProgramToItsDirectories) {
  if (landlock_abi() == 0) GTEST_SKIP() << "this kernel has no Landlock";
  TempDir tmp;
  fs::create_directories(tmp.path() / "mine");
  fs::create_directories(tmp.path() / "other");
  testing::write_bytes(tmp.path() / "other" / "secret", "TOPSECRET");
  Ran r = shell("cd " + tmp.path().string() +
                    " && echo ok > mine/file && echo bad > other/file; cat other/secret; "
                    "echo written > /dev/null && echo done",
                {{(tmp.path() / "mine").string(), Access::ReadWrite}});
  EXPECT_EQ(read_bytes(tmp.path() / "mine" / "file"), "ok\n");
  EXPECT_FALSE(fs::exists(tmp.path() / "other" / "file"));
  EXPECT_EQ(r.output.find("TOPSECRET"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("done"), std::string::npos) << r.output;
}

// A run opens the paths of its programs' rules once; each program is held as the first,
// and a file made for one program alone (fresh) is looked up anew for it.
TEST(Spawn, EveryProgramOfARunIsHeldByTheSameRules) {
  if (landlock_abi() == 0) GTEST_SKIP() << "this kernel has no Landlock";
  TempDir tmp;
  fs::create_directories(tmp.path() / "mine");
  fs::create_directories(tmp.path() / "other");
  RuleSources sources;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    fs::path report = tmp.path() / "other" / "report";
    fs::remove(report);
    testing::write_bytes(report, "");  // a new file each time, as the scanner's report is
    Ran r = shell("cd " + tmp.path().string() + " && echo ok > mine/file && echo report > other/report; "
                  "echo bad > other/file; echo done",
                  {{(tmp.path() / "mine").string(), Access::ReadWrite},
                   {report.string(), Access::WriteFile, true}},
                  {}, &sources);
    EXPECT_EQ(read_bytes(tmp.path() / "mine" / "file"), "ok\n");
    EXPECT_EQ(read_bytes(report), "report\n");
    EXPECT_FALSE(fs::exists(tmp.path() / "other" / "file"));
    EXPECT_NE(r.output.find("done"), std::string::npos) << r.output;
  }
}

// A rule's path that cannot be looked at (here: no descriptor left for it) leaves no ruleset
// short of that path, which would shut the program out of a directory it must write to;
// the failure is not kept, and the next program's ruleset has the path.
TEST(Spawn, ARulePathThatCannotBeOpenedLeavesNoRulesetShortOfIt) {
  if (landlock_abi() == 0) GTEST_SKIP() << "this kernel has no Landlock";
  TempDir tmp;
  RuleSources sources;
  std::vector<Grant> grants{{tmp.path().string(), Access::ReadWrite}};
  rlimit saved{};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  int next = ::open("/dev/null", O_RDONLY);
  ::close(next);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(next + 1);  // the ruleset's own descriptor, no more
  ::setrlimit(RLIMIT_NOFILE, &low);
  bool made = Ruleset(grants, &sources).valid();
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_FALSE(made);
  EXPECT_TRUE(Ruleset(grants, &sources).valid());
}

}  // namespace
}  // namespace tarvo

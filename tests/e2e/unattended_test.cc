// End-to-end runs as a BBS runs the job unattended: locks left by others and by killed
// runs, a full disk under the import file, kills at any moment, what cron sees, and the
// configuration check.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <thread>

#include "bbsmail/outbox.h"
#include "support/bbs_tree.h"
#include "support/host_faults.h"

namespace tarvo::testing {
namespace {

std::string file_or_empty(const fs::path& file) { return fs::exists(file) ? read_bytes(file) : ""; }

// Every message of a file whole: from its address line to its end line, nothing cut.
void expect_whole_messages(const std::string& bytes, const std::string& where) {
  for (const std::string& m : import_messages(bytes)) {
    EXPECT_EQ(m.substr(0, 3), "SP ") << where << " holds a message without its start:\n" << m;
    EXPECT_TRUE(m.size() >= 5 && m.substr(m.size() - 5) == "/EX\r\n")
        << where << " holds a message cut short:\n" << m;
  }
}

TEST(Locks, ALockLeftByARunThatIsGoneIsTakenOverAtOnce) {
  BbsTree bbs;
  write_bytes(bbs.mail() / "mail.lck", std::to_string(gone_process_id()) + "\n");
  auto started = std::chrono::steady_clock::now();
  auto r = bbs.run();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "no wait";
  EXPECT_NE(r.output.find("All done. 73's..."), std::string::npos) << r.output;
  EXPECT_EQ(r.errors, "");
  EXPECT_NE(bbs.read(bbs.import_file()).find("TARVO Job Report"), std::string::npos);
  EXPECT_FALSE(fs::exists(bbs.mail() / "mail.lck"));
}

// Two jobs on one BBS both find a stale lock and are held in the window between reading
// it and taking it over; the first to take it keeps it a while. The other must wait
// until it is given up, so its message comes second, and both come whole.
TEST(Locks, TwoJobsTakingOverOneStaleLockNeverBothHoldIt) {
  BbsTree first, second;
  second.settings[0] = "QQ9BBS";  // its job report tells it apart
  second.settings[7] = first.import_file().string();
  second.write_settings();
  write_bytes(first.mail() / "mail.lck", std::to_string(gone_process_id()) + "\n");
  auto one = first.start({{"TARVO_TEST_PAUSE", "mail-lock-takeover:300,mail-lock-held:1500"}});
  auto two = second.start({{"TARVO_TEST_PAUSE", "mail-lock-takeover:900"}});
  one->wait(BbsTree::kRunTimeout);
  two->wait(BbsTree::kRunTimeout);
  std::vector<std::string> posted = import_messages(first.read(first.import_file()));
  ASSERT_EQ(posted.size(), 2u) << first.read(first.import_file());
  const char* order[] = {"QQ0BBS", "QQ9BBS"};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(posted[i].substr(0, 36), "SP QQ0SYS < TARVO\r\nTARVO Job Report ") << posted[i];
    EXPECT_EQ(posted[i].substr(posted[i].rfind("@ ") + 2), std::string(order[i]) + "\r\n/EX\r\n");
  }
  EXPECT_FALSE(fs::exists(first.mail() / "mail.lck"));
  EXPECT_FALSE(fs::exists(first.job() / "tarvo.out"));
  EXPECT_FALSE(fs::exists(second.job() / "tarvo.out"));
}

TEST(Locks, ALockTheRunCannotRemoveIsAnErrorThroughTheTrap) {
  BbsTree bbs;
  {
    AppendOnlyDir probe(bbs.mail());
    if (!probe.set()) GTEST_SKIP() << "this file system has no append-only directories";
  }
  // While the scanner runs, the BBS's mail directory becomes one in which nothing can be
  // removed: the job report's lock then stays. The scanner, confined, cannot reach the mail
  // directory itself: it says in its report that it runs and waits for a file to appear
  // among the decoded files.
  fs::path tools = bbs.root() / "tools";
  fs::create_directories(tools);
  fs::copy_file(fs::path(TARVO_TEST_TOOLS) / "7plus", tools / "7plus");
  write_bytes(tools / "SCAN", "#!/bin/sh\necho waiting > \"$5\"\n"
                              "while [ ! -e \"" + bbs.decoded().string() + "/go\" ]; do sleep 0.05; done\n"
                              "printf ' No viruses found.\\r\\n' > \"$5\"\n");
  fs::permissions(tools / "SCAN", fs::perms::owner_all);
  ChildProcess run({TARVO_BINARY}, bbs.job(), bbs.environment({{"TARVO_PROGRAMS", tools.string()}}),
                   bbs.console_input(), bbs.errors_file());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (file_or_empty(bbs.job() / "scan.log") != "waiting\n" && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  AppendOnlyDir blocked(bbs.mail());
  ASSERT_TRUE(blocked.set());
  write_bytes(bbs.decoded() / "go", "");
  auto r = run.wait(BbsTree::kRunTimeout);
  r.errors = read_bytes(bbs.errors_file());
  blocked.undo();
  fs::remove(bbs.decoded() / "go");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("All done. 73's..."), std::string::npos) << r.output;
  EXPECT_EQ(r.errors,
            "tarvo: error 75 (Path/File access error) in section 8, processing "
            "C:\\FBB\\SYSTEM\\DIRMES.SYS; the error notice was kept in "
            "the outbox C:\\TARVO\\TARVO.OUT (the import file: error 75, Path/File access error) "
            "for the next run\n");
  EXPECT_NE(bbs.read(bbs.import_file()).find("TARVO Job Report"), std::string::npos);
  EXPECT_NE(bbs.read(bbs.job() / "tarvo.out").find("( 75 ) during execution"), std::string::npos);

  // Once the sysop has mended it, the next run delivers the notice.
  auto next = bbs.run();
  EXPECT_EQ(next.errors, "");
  std::string posted = bbs.read(bbs.import_file());
  EXPECT_LT(posted.find("( 75 ) during execution"), posted.rfind("TARVO Job Report"));
  EXPECT_FALSE(fs::exists(bbs.job() / "tarvo.out"));
}

TEST(FullDisk, TheImportFileStaysAsItWasAndThePostingWaitsInTheOutbox) {
  SmallFileSystem disk(256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
  BbsTree bbs;
  bbs.settings[7] = "M:\\MAIL.IN";
  bbs.write_settings();
  const std::string before = "SP QQ1AB < QQ0BBS\r\nearlier\r\n/EX\r\n" + std::string(2 * 4096 - 60, 'x') +
                             "\r\n/EX\r\n";
  write_bytes(disk.path() / "mail.in", before);
  disk.fill_leaving(4096);  // the lock fits, the job report does not
  auto r = bbs.run({{"TARVO_DRIVE_M", disk.path().string()}});
  EXPECT_EQ(read_bytes(disk.path() / "mail.in"), before);
  EXPECT_FALSE(fs::exists(disk.path() / "mail.lck"));
  OutboxContents kept = parse_outbox(bbs.read(bbs.job() / "tarvo.out"));
  ASSERT_EQ(kept.messages.size(), 1u);
  EXPECT_EQ(kept.messages[0].substr(0, 36), "SP QQ0SYS < TARVO\r\nTARVO Job Report ");
  EXPECT_EQ(kept.stray, "");
  EXPECT_EQ(r.errors, "tarvo: 1 message(s) of this run kept in the outbox C:\\TARVO\\TARVO.OUT "
                      "(the import file: error 61, Disk full) for the next run\n");
}

// Kills at random moments of runs that post several messages; after each, every message
// is whole, in the import file or in the outbox, and whatever waited is delivered later.
TEST(Kills, AtAnyMomentNoMessageIsLostOrCut) {
  BbsTree bbs;
  bbs.add_message(101, "QQ1AB", " go_7+. 001 of 001 ONE.GIF  0001000\r\nline\r\n");
  bbs.add_message(102, "QQ2CD", " go_7+. 001 of 001 TWO.GIF  0001000\r\nline\r\n");
  write_bytes(bbs.decoded() / "evil.exe", "INFECTED");  // a virus warning as well
  write_bytes(bbs.root() / "err.txt", " go_text. one.err\r\n7PLUS error report: lines missing\r\n");
  Environment env{{"STANDIN_ERR_STEMS", "one two"}, {"STANDIN_ERR_FILE", (bbs.root() / "err.txt").string()},
                  {"STANDIN_KEEP", "1"}};
  // How long a whole run takes here, to spread the kills over it, most of them over its
  // second half, where it posts.
  auto whole_run = std::chrono::microseconds::max();
  for (int i = 0; i < 3; ++i) {
    bbs.set_pointer("0\r\n");
    auto t0 = std::chrono::steady_clock::now();
    bbs.run(env);
    whole_run = std::min(whole_run, std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now() - t0));
  }
  ASSERT_NE(bbs.read(bbs.import_file()).find("Error report : TWO.ERR"), std::string::npos);

  // Messages an earlier run left waiting, each to reach the import file exactly once.
  const std::vector<std::string> seeded{"SP QQ0SYS < TARVO\r\nwaiting one\r\n/EX\r\n",
                                        "SP QQ5XY < QQ0BBS\r\nwaiting two\r\nbody\r\n/EX\r\n"};
  write_bytes(bbs.job() / "tarvo.out", framed(seeded[0]) + framed(seeded[1]));
  fs::remove(bbs.import_file());

  std::mt19937 random(20261222);
  std::uniform_int_distribution<int64_t> moment(whole_run.count() / 4, whole_run.count());
  std::set<std::string> waited;
  // TARVO_KILL_ROUNDS=<n> kills more runs than the default 36, for a longer search.
  const char* more = std::getenv("TARVO_KILL_ROUNDS");
  const int rounds = more && std::atoi(more) > 0 ? std::atoi(more) : 36;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    bbs.set_pointer("0\r\n");  // every run scans, decodes and posts again
    auto run = bbs.start(env);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    run->signal(round % 3 == 0 ? SIGTERM : SIGKILL);
    run->wait(BbsTree::kRunTimeout);
    expect_whole_messages(file_or_empty(bbs.import_file()), "the import file");
    std::string outbox = file_or_empty(bbs.job() / "tarvo.out");
    OutboxContents kept = parse_outbox(outbox);
    EXPECT_EQ(kept.stray, "") << "the outbox is never torn";
    for (const std::string& m : kept.messages) waited.insert(m);
  }
  bbs.set_pointer("0\r\n");
  auto last = bbs.run(env);
  EXPECT_NE(last.output.find("All done. 73's..."), std::string::npos) << last.output;
  std::string posted = bbs.read(bbs.import_file());
  expect_whole_messages(posted, "the import file");
  EXPECT_FALSE(fs::exists(bbs.job() / "tarvo.out"));
  for (const std::string& m : waited)
    EXPECT_NE(posted.find(m), std::string::npos) << "never delivered:\n" << m;
  std::vector<std::string> all = import_messages(posted);
  for (const std::string& m : seeded)
    EXPECT_EQ(std::count(all.begin(), all.end(), m), 1) << "not exactly once:\n" << m;
}

// tarvo --check on trees broken as a new sysop breaks them: it names each breakage,
// exits 1 for what would make a run fail, and writes nothing.
TEST(Check, FindsWhatANewSysopMet) {
  struct Case {
    const char* what;
    std::function<void(BbsTree&, Environment&)> arrange;
    int status;
    std::vector<std::string> says;
  } cases[] = {
      {"a tree that works", [](BbsTree&, Environment&) {}, 0, {"A run would work."}},
      {"no tarvo.cfg", [](BbsTree& b, Environment&) { fs::remove(b.job() / "tarvo.cfg"); }, 1,
       {"tarvo.cfg", "cannot be read: File not found"}},
      {"no parts directory", [](BbsTree& b, Environment&) { fs::remove_all(b.parts()); }, 1,
       {"! setting 5 (parts directory) C:\\TARVO\\PARTS: does not exist"}},
      {"setting 4 not a number",
       [](BbsTree& b, Environment&) {
         b.settings[3] = "lots";
         b.write_settings();
       },
       1, {"! setting 4 is not a number"}},
      {"a line missing",
       [](BbsTree& b, Environment&) {
         b.settings.erase(b.settings.begin() + 2);
         b.settings.pop_back();
         b.write_settings();
       },
       1, {"only 10 settings", "the settings look shifted"}},
      {"setting 9 elsewhere",
       [](BbsTree& b, Environment&) {
         fs::create_directories(b.root() / "other");
         b.settings[8] = "C:\\OTHER";
         b.write_settings();
       },
       1, {"! setting 9 is not the directory tarvo runs in"}},
      {"no message directory file", [](BbsTree& b, Environment&) { fs::remove(b.dirmes()); }, 1,
       {"a run would make it empty and find no message"}},
      {"a first run on a BBS with messages",
       [](BbsTree& b, Environment&) { b.add_message(805, "QQ1AB", "hello\r\n"); }, 0,
       {"194-byte records, 1 records, last message number 805",
        "805 message numbers behind", "echo 805 > "}},
      {"a lock of another program",
       [](BbsTree& b, Environment&) { write_bytes(b.mail() / "mail.lck", ""); }, 1,
       {"is held by another program", "remove it: rm "}},
      {"a lock of a run that is gone",
       [](BbsTree& b, Environment&) {
         write_bytes(b.mail() / "mail.lck", std::to_string(gone_process_id()) + "\n");
       },
       0, {"which is gone: the next run takes it over"}},
      {"postings waiting",
       [](BbsTree& b, Environment&) {
         write_bytes(b.job() / "tarvo.out", framed("SP A < B\r\nT\r\n/EX\r\n") + framed("SP C < D\r\nU\r\n/EX\r\n"));
       },
       0, {"2 message(s) wait"}},
      {"a pointer that is no number",
       [](BbsTree& b, Environment&) {
         b.add_message(805, "QQ1AB", "hello\r\n");
         b.set_pointer("last\r\n");
       },
       1, {"! tarvo.ptr holds \"last\", not a number: a run reads it as 0", "echo 805 > tarvo.ptr"}},
      {"a mail folder missing", [](BbsTree& b, Environment&) { fs::remove_all(b.mail() / "mail3"); }, 1,
       {"! mail folder(s) C:\\FBB\\MAIL\\MAIL3 do not exist"}},
      {"a drive without its variable",
       [](BbsTree& b, Environment&) {
         b.settings[6] = "X:\\FBB\\MAIL";
         b.write_settings();
       },
       1, {"TARVO_DRIVE_X is not set, so drive X: is the host root /"}},
      {"no decoder",
       [](BbsTree& b, Environment& env) {
         fs::create_directories(b.root() / "empty");
         env["TARVO_PROGRAMS"] = (b.root() / "empty").string();
         env["PATH"] = "/usr/bin:/bin";
       },
       1, {"! 7plus is not found", "! SCAN is not found"}},
      {"no virus database",
       [](BbsTree& b, Environment& env) {
         fs::create_directories(b.root() / "nodb");
         env["TARVO_CLAMAV_DB"] = (b.root() / "nodb").string();
       },
       1, {"! the scanner has no virus database", "freshclam", "main.cvd"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BbsTree bbs;
    Environment env = bbs.environment({{"TARVO_CLAMAV_DB", std::string(TARVO_SOURCE_DIR) + "/examples/clamav"}});
    c.arrange(bbs, env);
    auto before = snapshot(bbs);
    auto r = run_program({TARVO_BINARY, "--check"}, bbs.job(), env, BbsTree::kRunTimeout);
    EXPECT_EQ(r.status, c.status) << r.output;
    for (const std::string& words : c.says) EXPECT_NE(r.output.find(words), std::string::npos) << words << "\n" << r.output;
    EXPECT_EQ(snapshot(bbs), before) << "the check writes nothing";
  }
}

}  // namespace
}  // namespace tarvo::testing

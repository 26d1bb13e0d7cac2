// End-to-end runs for what the sysop reads after a run: a check not done told apart from a
// virus, the files named in the job log, the history, setting 11 of A, the exit status for
// monitoring and the summary on a terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "support/bbs_tree.h"

namespace tarvo::testing {
namespace {

// The job log after its first line, which says what protection the kernel gives.
std::string results_in_log(const BbsTree& bbs) {
  // Only a prefix is removed: rfind with position 0 matches at the very start or not at all, so
  // the same words further down stay. The history holds no such line, so the two can be compared
  // only once it is gone.
  std::string log = bbs.read(bbs.job() / "tarvo.log");
  if (log.rfind("Protection: ", 0) == 0) log.erase(0, log.find("\r\n") + 2);
  return log;
}
// masked() puts fixed text such as MM-DD-YYYY and N where dates and sizes vary, which is why the
// expected strings below contain them.
std::string job_log(const BbsTree& bbs) { return masked(results_in_log(bbs)); }
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A scanner of the test's own in the program directory, with the stand-in 7plus beside it.
void scanner(const BbsTree& bbs, const std::string& script) {
  fs::path bin = bbs.root() / "bin";
  fs::create_directories(bin);
  // TARVO_PROGRAMS will point at this directory, so it needs the decoder as well as the scanner.
  fs::copy_file(fs::path(TARVO_TEST_TOOLS) / "7plus", bin / "7plus", fs::copy_options::overwrite_existing);
  write_bytes(bin / "SCAN", "#!/bin/sh\n" + script);
  // The script is written as plain bytes and needs the execute bit before the job can start it.
  fs::permissions(bin / "SCAN", fs::perms::owner_all);
}

// Both ways of having no result must end alike: exit status 4, a notice that is no alarm, and the
// same reason in the log. Only the reason and the advice differ.
TEST(VirusCheck, NotCheckedIsNoVirusAlarm) {
  struct Case {
    const char* what;
    std::string scan;  // empty: the stand-in writes no report at all
    std::string reason, fix;
  } cases[] = {
      {"no report", "", "the scanner wrote no report C:\\TARVO\\SCAN.LOG", "see which SCAN runs with tarvo --check"},
      {"the adapter's words",
       "printf 'TARVO virus scan\\r\\n*** NOT CHECKED: ClamAV has no virus database in /db\\r\\n"
       "*** FIX: run freshclam\\r\\n' > \"$5\"\n",
       "ClamAV has no virus database in /db", "run freshclam"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BbsTree bbs;
    Environment env{{"STANDIN_NO_REPORT", "1"}};
    if (!c.scan.empty()) {
      scanner(bbs, c.scan);
      // This replaces the whole environment, so STANDIN_NO_REPORT is gone and the outcome rests on
      // the script alone, which writes its report to its fifth argument.
      env = {{"TARVO_PROGRAMS", (bbs.root() / "bin").string()}};
    }
    auto r = bbs.run(env, {"--exit-status"});
    EXPECT_EQ(r.status, 4) << r.output << r.errors;
    std::string posted = masked(bbs.read(bbs.import_file()));
    EXPECT_FALSE(has(posted, "VIRUS WARNING")) << posted;
    EXPECT_FALSE(has(posted, "VIRUS DETECTED")) << posted;
    std::string notice =
        "SP QQ0SYS < TARVO\r\n*** TARVO WARNING : VIRUS CHECK NOT DONE ***\r\n\r\nHello Sysop,\r\n\r\n"
        "Not checked on MM-DD-YYYY HH:MM:SS: the files in C:\\TARVO\\DECODED\r\n"
        "were not scanned for viruses. This is no virus alarm.\r\n\r\n"
        "Reason : " + c.reason + "\r\nTo fix : ";
    // Comparing from position 0 also proves that the notice is the first message in the import
    // file, ahead of the job report.
    EXPECT_EQ(posted.substr(0, notice.size()), notice) << posted;
    EXPECT_TRUE(has(posted, "To fix : " + c.fix)) << posted;
    EXPECT_TRUE(has(posted, "\r\n\r\nThe scanner's report is C:\\TARVO\\SCAN.LOG\r\n/EX\r\n")) << posted;
    std::string log = job_log(bbs);
    EXPECT_TRUE(has(log, "KBytes\r\n\r\nVirus check                : NOT DONE, " + c.reason + "\r\n")) << log;
    // The search is case-sensitive, so the notice's own heading in capitals cannot satisfy it.
    EXPECT_TRUE(has(posted, "Virus check                : NOT DONE")) << "in the job report too";
  }
}

TEST(JobLog, NamesTheFilesOfTheRunBoundedAndKeepsAHistory) {
  BbsTree bbs(194, Decoder::Codec);
  // Settings count from 1 and the vector from 0, so this is setting 10. With 14 here, the parts
  // aged 20 days below are purged.
  bbs.settings[9] = "14";
  bbs.write_settings();
  bbs.add_message(1, "N2DEF", test_data("7plus/damaged/parts_in/picture.p01"));
  bbs.add_message(2, "N2DEF", test_data("7plus/damaged/parts_in/picture.p02"));
  bbs.add_message(3, "N2DEF", test_data("7plus/damaged/parts_in/picture.p03"));
  // Two more than the 50 purged parts the log names one by one, so the list has to end with "and 2
  // more".
  for (int i = 0; i < 52; ++i) {
    fs::path part = bbs.parts() / ("old" + std::to_string(i) + ".p02");
    write_bytes(part, "x");
    age_file(part, 20);
  }
  auto first = bbs.run();
  EXPECT_TRUE(has(first.output, "PICTURE.P01  [incomplete]")) << first.output;
  // Read before the second run, because tarvo.log then holds that run's results only, and this
  // copy is needed for the history check at the end.
  std::string log = job_log(bbs);
  EXPECT_TRUE(has(log, "Number of deleted files    :  52 \r\nFree disk space after job  :  N KBytes\r\n\r\n"
                       "Still incomplete           : PICTURE.GIF lacks part 2 (3 lines), part 3 ("))
      << log;
  EXPECT_TRUE(has(log, "Correction asked           : PICTURE.ERR to N2DEF\r\n")) << log;
  EXPECT_TRUE(has(log, "Part purged                : OLD")) << log;
  EXPECT_TRUE(has(log, ".P02, 20 days old\r\n                             and 2 more\r\n")) << log;
  // The terms are 11 result lines, a blank one, the incomplete file and its correction request, 50
  // purged parts and the "and 2 more" line: 65 in all.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 11 + 1 + 2 + 50 + 1) << log;

  // The sender's correction completes the file on the next run.
  bbs.add_message(4, "N2DEF", test_data("7plus/damaged/picture_cor_msg.txt"));
  auto second = bbs.run();
  EXPECT_TRUE(has(second.output, "PICTURE.P01  [decoded]")) << second.output;
  EXPECT_TRUE(has(job_log(bbs), "\r\n\r\nDecoded complete           : PICTURE.GIF, 20000 bytes, from N2DEF\r\n"))
      << job_log(bbs);

  std::string history = masked(bbs.read(bbs.job() / "tarvo.his"));
  EXPECT_EQ(history, log + job_log(bbs)) << "both runs' job logs, in order";
}

TEST(JobLog, TheHistoryDropsTheOldestRunsWhole) {
  BbsTree bbs;
  // Each old run is 700,044 bytes. Three make 2,100,132, just over the limit of 2,097,152; two
  // make 1,400,088 and leave ample room for the new run, so exactly one has to go.
  std::string old_run = "Tarvo job results as of    :  01-01-2020\r\n" + std::string(700000, 'x') + "\r\n";
  write_bytes(bbs.job() / "tarvo.his", old_run + old_run + old_run);
  bbs.run();
  std::string history = bbs.read(bbs.job() / "tarvo.his");
  EXPECT_LE(history.size(), 2u * 1024 * 1024);
  EXPECT_EQ(history.substr(0, old_run.size() * 2), old_run + old_run) << "one old run dropped";
  // No masking is needed, as both texts come from the same run and carry the same times.
  EXPECT_EQ(history.substr(old_run.size() * 2), results_in_log(bbs));
}

TEST(JobReport, SettingElevenOfAPostsOnlyWhenSomethingHappened) {
  BbsTree quiet;
  // Lower case here and upper case in the cases below, so both spellings are covered.
  quiet.settings[10] = "a";
  quiet.write_settings();
  quiet.run();
  EXPECT_FALSE(fs::exists(quiet.import_file())) << "nothing happened, nothing posted";
  // Without this, a run that died early would also pass the check above.
  ASSERT_TRUE(fs::exists(quiet.job() / "tarvo.log")) << "the job log is written all the same";

  struct Case {
    const char* what;
    std::function<void(BbsTree&)> make;
  } cases[] = {
      {"a correction asked for",
       [](BbsTree& b) {
         for (int i = 1; i <= 3; ++i)
           b.add_message(i, "N2DEF", test_data("7plus/damaged/parts_in/picture.p0" + std::to_string(i)));
       }},
      {"a part purged", [](BbsTree& b) {
         write_bytes(b.parts() / "old.p02", "x");
         age_file(b.parts() / "old.p02", 30);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BbsTree bbs(194, Decoder::Codec);
    bbs.settings[10] = "A";
    bbs.write_settings();
    c.make(bbs);
    bbs.run();
    EXPECT_TRUE(has(bbs.read(bbs.import_file()), "TARVO Job Report ")) << bbs.read(bbs.import_file());
  }
}

// Statuses tell the failures apart: 1 for a run that ended in an error, 3 for postings kept back,
// 4 for a virus check not done.
TEST(ExitStatus, OnlyWithTheOptionAndByWhatWentWrong) {
  BbsTree fine;
  EXPECT_EQ(fine.run({}, {"--exit-status"}).status, 0);
  BbsTree failed;
  failed.set_pointer("");  // error 62 in section 2
  EXPECT_EQ(failed.run({}, {"--exit-status"}).status, 1);
  EXPECT_EQ(failed.run().status, 0) << "without the option every run exits 0";
  BbsTree kept;
  fs::remove_all(kept.mail());  // the import file cannot be written: the postings wait
  fs::create_directories(kept.mail());
  fs::permissions(kept.mail(), fs::perms::owner_read | fs::perms::owner_exec);
  // Two things go wrong at once, the missing scanner report and the unwritable directory; the
  // expected 3 shows that waiting postings outrank the 4 of an undone check.
  auto r = kept.run({{"STANDIN_NO_REPORT", "1"}}, {"--exit-status"});
  // Write permission returns before any check, since nothing can be created or removed in the
  // directory without it.
  fs::permissions(kept.mail(), fs::perms::owner_all);
  // Root is not held back by permission bits, so the postings would get through and the status
  // would not be 3.
  if (::geteuid() != 0) {
    EXPECT_EQ(r.status, 3) << r.errors;
  }
}

TEST(Options, AnUnknownOneIsNamed) {
  BbsTree bbs;
  auto r = bbs.run({}, {"--chek"});
  // Status 2 comes without --exit-status being given: a wrong command line is refused whatever the
  // options for a run say.
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(has(r.errors, "tarvo: unknown option '--chek'\nusage: tarvo")) << r.errors;
}

TEST(Terminal, TheRunEndsWithASummary) {
  if (!fs::exists("/usr/bin/script")) GTEST_SKIP() << "no script (util-linux) for a terminal";
  BbsTree bbs(194, Decoder::Codec);
  // One part of three, so parts 2 and 3 are reported as not arrived and no correction is
  // requested, unlike the run above where all three came in damaged.
  bbs.add_message(1, "N2DEF", test_data("7plus/damaged/parts_in/picture.p01"));
  // script gives the job a terminal of its own; its output comes back through the pipe.
  auto r = run_program({"/usr/bin/script", "-qec", TARVO_BINARY, "/dev/null"}, bbs.job(),
                       bbs.environment({{"TERM", "vt100"}}), BbsTree::kRunTimeout);
  EXPECT_TRUE(has(r.output, "TARVO: 1 message numbers scanned, 1 part(s) and 0 correction file(s) collected\r\n"
                            "  0 decoded, 1 incomplete, 0 correction request(s), 0 part(s) purged\r\n"
                            "  Still incomplete           : PICTURE.GIF lacks part 2 (not arrived), part 3 (not arrived), since "))
      << r.output;
  // The same tree run with its output captured instead of shown on a terminal, so only the
  // terminal can account for the difference.
  auto off = bbs.run();
  EXPECT_FALSE(has(off.output, "TARVO: ")) << "off a terminal the run's lines say it already";
}

}  // namespace
}  // namespace tarvo::testing

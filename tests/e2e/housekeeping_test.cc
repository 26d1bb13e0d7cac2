// End-to-end runs of section 8: the purge, the virus check, the job log and the job report.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/bbs_tree.h"

namespace tarvo::testing {
namespace {

// A file goes once its age in days reaches the setting: with 7, ages 7 and 8 go and 6 stays; with
// 0, today's file goes and tomorrow's stays; with -1, age -1 goes and -2 stays. The empty setting
// deletes today's file just as 0 does. The extension counts too: keep.cor and noext are 30 days
// old and stay, while pic.pcx goes although it is no numbered part.
TEST(Purge, FilesOlderThanSettingTenGo) {
  struct Case {
    const char* days_kept;
    std::vector<std::pair<std::string, int>> files;  // name, age in days (negative: future)
    // Listed in name order, because the whole vector is compared with what files_in returns and a
    // different order would fail.
    std::vector<std::string> kept;
  } cases[] = {
      {"7", {{"old.p01", 7}, {"young.p02", 6}, {"keep.cor", 30}, {"noext", 30}, {"pic.pcx", 8}},
       {"keep.cor", "noext", "young.p02"}},
      {"0", {{"today.p01", 0}, {"tomorrow.p01", -1}}, {"tomorrow.p01"}},
      {"", {{"today.p01", 0}}, {}},
      {"-1", {{"tomorrow.p01", -1}, {"later.p01", -2}}, {"later.p01"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("setting 10 = ") + c.days_kept);
    BbsTree bbs;
    // The vector counts from zero and the settings from one, so settings[9] is setting 10. The
    // change reaches the job through write_settings, which has to come before the run.
    bbs.settings[9] = c.days_kept;
    bbs.write_settings();
    for (const auto& [name, age] : c.files) {
      write_bytes(bbs.parts() / name, "x");
      age_file(bbs.parts() / name, age);
    }
    // STANDIN_KEEP leaves the parts in place after decoding, so a file missing afterwards was
    // taken by the purge.
    bbs.run({{"STANDIN_KEEP", "1"}});
    EXPECT_EQ(files_in(bbs.parts()), c.kept);
    size_t deleted = c.files.size() - c.kept.size();
    // The blanks on both sides of the number pin it down: a 3 cannot match inside 13 or 30. The
    // first case expects 5 - 2 = 3, the other three expect 1.
    EXPECT_NE(bbs.read(bbs.job() / "tarvo.log")
                  .find("Number of deleted files    :  " + std::to_string(deleted) + " \r\n"),
              std::string::npos);
  }
}

// On a host whose file names are case-sensitive these are two files, while the job shows and
// handles names as DOS ones. Both have to be gone and counted as 2, so deleting one must neither
// stand for the other nor end the run with an error.
TEST(Purge, TwoFilesOfOneNameInDifferentCaseGoOneByOne) {
  BbsTree bbs;
  bbs.settings[9] = "0";
  bbs.write_settings();
  for (auto n : {"pic.p01", "PIC.P01"}) write_bytes(bbs.parts() / n, n);
  auto r = bbs.run({{"STANDIN_KEEP", "1"}});
  // This is the closing line of a run that got through; an error in the purge would end the run
  // before it is printed.
  EXPECT_NE(r.output.find("All done. 73's..."), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(bbs.parts() / "pic.p01"));
  EXPECT_FALSE(fs::exists(bbs.parts() / "PIC.P01"));
  EXPECT_NE(bbs.read(bbs.job() / "tarvo.log").find("Number of deleted files    :  2 \r\n"),
            std::string::npos);
}

// Names a station sends that end in a blank, in the base name or in the part number, make
// part files the purge can delete like any other: the run goes through to its end.
TEST(Purge, NamesEndingInABlankArePurgedLikeAnyOther) {
  BbsTree bbs;
  // With 0 days kept, parts collected in this same run are already old enough, since an age of 0
  // reaches the setting.
  bbs.settings[9] = "0";
  bbs.write_settings();
  bbs.add_message(1, "QQ1AB", " go_7+. 001 of 002 AB .GIF  0020000\r\ncode\r\n");
  // This marker starts without the leading blank that the first message has. The text is thereby
  // shifted by one place, which is how the blank gets into the part number instead of the base
  // name.
  bbs.add_message(2, "QQ2CD", "go_7+. 006 of 009 CD.GIF  0020000\r\ncode\r\n");
  auto r = bbs.run({{"STANDIN_KEEP", "1"}});
  EXPECT_NE(r.output.find("All done. 73's..."), std::string::npos) << r.output << r.errors;
  EXPECT_EQ(files_in(bbs.parts()), std::vector<std::string>{});
  EXPECT_NE(bbs.read(bbs.job() / "tarvo.log").find("Number of deleted files    :  2 \r\n"), std::string::npos)
      << bbs.read(bbs.job() / "tarvo.log");
}

// On a POSIX host, permission to delete a file comes from its directory and not from the file's
// own mode. Error 75 therefore shows that the job itself heeds the read-only mode, as DOS would.
TEST(Purge, ReadOnlyPartIsError75) {
  BbsTree bbs;
  bbs.settings[9] = "0";
  bbs.write_settings();
  write_bytes(bbs.parts() / "locked.p01", "x");
  fs::permissions(bbs.parts() / "locked.p01", fs::perms::owner_read);
  // The log is written after the purge, so an error in the purge has to leave the earlier run's
  // text exactly as it was. The text is put there first to make that visible.
  write_bytes(bbs.job() / "tarvo.log", "previous run\r\n");
  bbs.run({{"STANDIN_KEEP", "1"}});
  EXPECT_NE(masked(bbs.read(bbs.import_file()))
                .find("( 75 ) during execution\r\nIn section :  8 Processing : LOCKED.P01\r\n"),
            std::string::npos);
  EXPECT_EQ(bbs.read(bbs.job() / "tarvo.log"), "previous run\r\n") << "the job log stays";
}

// One finding has to show in three places: a warning posted as a message of its own, the last
// lines of the job log, and the end of the posted job report. The warning stands first in the
// import file because the virus check runs before the log and the report are made.
TEST(VirusCheck, WarningAndTheFlagInLogAndReport) {
  BbsTree bbs;
  write_bytes(bbs.decoded() / "evil.exe", "INFECTED");
  auto r = bbs.run();
  // masked replaces what changes from run to run, such as dates, times and free disk space, by
  // fixed letters like MM-DD-YYYY and N. Without it these texts could not be compared whole.
  std::string posted = masked(bbs.read(bbs.import_file()));
  std::string warning =
      "SP QQ0SYS < TARVO\r\n*** VIRUS WARNING ***\a\a\a\r\nHello Sysop\r\n\r\n"
      "TROUBLES !! VIRUS found during scan of C:\\TARVO\\DECODED\r\n\r\n"
      "Please check SCAN.LOG for details!\r\n\r\nTARVO - VIRUSSCAN MM-DD-YYYY\r\n/EX\r\n";
  ASSERT_EQ(posted.substr(0, warning.size()), warning);
  std::string tail = "Free disk space after job  :  N KBytes\r\n\r\n"
                     "CHECK SCAN.LOG , VIRUS DETECTED IN EXE-DIR !!!\a\r\n";
  std::string log = masked(bbs.read(bbs.job() / "tarvo.log"));
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
  // Built from the log's own tail, so the report must repeat the log's last lines unchanged before
  // its signature and /EX.
  std::string report_end = tail + "\r\n73's from TARVO-server @ QQ0BBS\r\n/EX\r\n";
  EXPECT_EQ(posted.substr(posted.size() - report_end.size()), report_end);
}

TEST(VirusCheck, AnEmptyReportIsNoCleanResult) {
  BbsTree empty_report;
  // The script does nothing but create the file named by its fifth argument, empty, and ends with
  // status 0. The scanner thus seems to succeed without saying anything, and the job has to warn
  // all the same.
  write_bytes(empty_report.root() / "bin" / "SCAN", "#!/bin/sh\n: > \"$5\"\n");
  // Sets the execute bit, without which the script could not be started as a program.
  fs::permissions(empty_report.root() / "bin" / "SCAN", fs::perms::owner_all);
  empty_report.run({{"TARVO_PROGRAMS", (empty_report.root() / "bin").string()}});
  EXPECT_NE(empty_report.read(empty_report.import_file()).find("VIRUS WARNING"), std::string::npos);
}

// settings[10] is setting 11, which decides whether the job report is posted. Here y and Yes turn
// it on; N, no and an empty setting leave it off.
TEST(JobReport, SettingElevenAndTheJobLog) {
  struct Case {
    const char* setting;
    bool report;
  } cases[] = {{"y", true}, {"Yes", true}, {"N", false}, {"", false}, {"no", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    BbsTree bbs;
    bbs.settings[10] = c.setting;
    bbs.write_settings();
    bbs.run();
    // These runs have nothing else to post and the tree starts without an import file, so the
    // file's existence alone tells whether a report was posted.
    EXPECT_EQ(fs::exists(bbs.import_file()), c.report);
  }
  BbsTree twice;
  twice.settings[10] = "N";
  twice.write_settings();
  // The first run moves the pointer to 1. The second therefore starts and ends at 1 and counts 1 -
  // 1 = 0 messages, yet it meets the kept part again and lists it as not decoded.
  twice.add_message(1, "QQ1AB", " go_7+. 001 of 001 NOTES.TXT  0001000\r\n");
  twice.run({{"STANDIN_KEEP", "1"}});
  twice.run({{"STANDIN_KEEP", "1"}});
  std::string log = masked(twice.read(twice.job() / "tarvo.log"));
  // rfind with position 0 is a test for the beginning of the text. It is an ASSERT because the
  // next step cuts off the first line, up to and including its CR LF, taking it to be this one.
  ASSERT_EQ(log.rfind("Protection: ", 0), 0u) << log;
  log.erase(0, log.find("\r\n") + 2);  // which protection this kernel gives
  EXPECT_EQ(log,
            "Tarvo job results as of    :  MM-DD-YYYY\r\n"
            "Tarv was started at        :  HH:MM:SS\r\n"
            "Job done at                :  HH:MM:SS\r\n"
            "Start scanning message #   :  1 \r\n"
            "End scanning message #     :  1 \r\n"
            "Total messages scanned     :  0 \r\n"
            "Number of 7+ files found   :  0 \r\n"
            "Number of COR files found  :  0 \r\n"
            "Number of ERR files sended :  0 \r\n"
            "Number of deleted files    :  0 \r\n"
            "Free disk space after job  :  N KBytes\r\n"
            "\r\n"
            "Not decoded                : NOTES.P01: the decoder left no file and no ERR file\r\n")
      << "the second run's block alone";
}

TEST(FullRun, EverySectionFromAFreshTree) {
  BbsTree bbs(194, Decoder::Codec);
  // The three damaged parts become messages 101 to 103, all from DL1XYZ, which is why the error
  // report goes to that call.
  for (int i = 1; i <= 3; ++i)
    bbs.add_message(100 + i, "DL1XYZ", test_data("7plus/damaged/parts_in/picture.p0" + std::to_string(i)));
  bbs.add_message(104, "QQ0BBS", "from the BBS\r\n");
  // The first line names an ERR file but is no marker; the go_text. line makes this a correction,
  // filed as other.cor.
  bbs.add_message(105, "QQ5XY", "Re: OTHER.ERR\r\n go_text. OTHER.COR\r\n");
  write_bytes(bbs.parts() / "stale.p02", "old");
  age_file(bbs.parts() / "stale.p02", 30);
  auto r = bbs.run();
  EXPECT_EQ(r.status, 0);
  // The purge shows every part it looks at, in the host directory's order.
  std::string purge = "Deleting old 7+ files ...\n", virus = "Checking for virusses\n";
  size_t from = r.output.find(purge), to = r.output.find(virus);
  // Both headings must be found before the output is cut at them, since the lengths below are
  // worked out from the two positions.
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << r.output;
  // Message 104 does not appear in this list: it comes from the BBS's own call and the scan skips
  // it.
  EXPECT_EQ(r.output.substr(0, from),
            "TARVO, the ulimate 7+ gatering program for FBB-BBS. Version 1.1 KAVELD\n"
            "Checking diskspace ...\nScanning dirmes.sys ...\n"
            "M_000101.MES\nM_000101.MES [7+ found]\nM_000102.MES\nM_000102.MES [7+ found]\n"
            "M_000103.MES\nM_000103.MES [7+ found]\nM_000105.MES\nM_000105.MES [COR found]\n"
            "Decoding ...\nPICTURE.P01\nPICTURE.P01  [incomplete]\nSending ERR-reports\n"
            "PICTURE.ERR to DL1XYZ\n");
  // Just the lines between the two headings. Their order depends on the host, so the test counts
  // them and looks for one name; four lines fit the three picture parts and stale.p02.
  std::string shown = r.output.substr(from + purge.size(), to - from - purge.size());
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 4) << shown;
  EXPECT_NE(shown.find("STALE.P02"), std::string::npos) << shown;
  EXPECT_EQ(r.output.substr(to), virus + "Writing job result to logfile ...\nAll done. 73's...\n");
  // The posting uses CR LF throughout, so the stored error report is brought to the same line ends
  // before it is compared.
  std::string err_crlf = crlf(test_data("7plus/damaged/run1_cwd/picture.err"));
  // The whole import file in posting order: the error report of section 7, then the job report of
  // section 8. The total of 105 is the end number less the start number, 105 - 0, and not the five
  // messages added above.
  std::string expected =
      "SP DL1XYZ < QQ0BBS\r\nError report : PICTURE.ERR\r\n\r\nHello OM,\r\n\r\n"
      "Please be so kind to send a correction file to :\r\nQQ0BBS @ QQ0BBS\r\n\r\n" + err_crlf +
      "\r\n73's from QQ0BBS_BBS\r\n/EX\r\n"
      "SP QQ0SYS < TARVO\r\nTARVO Job Report MM-DD-YYYY\r\n"
      "Tarvo job results as of    :  MM-DD-YYYY\r\n"
      "Tarv was started at        :  HH:MM:SS\r\n"
      "Job done at                :  HH:MM:SS\r\n"
      "Start scanning message #   :  0 \r\n"
      "End scanning message #     :  105 \r\n"
      "Total messages scanned     :  105 \r\n"
      "Number of 7+ files found   :  3 \r\n"
      "Number of COR files found  :  1 \r\n"
      "Number of ERR files sended :  1 \r\n"
      "Number of deleted files    :  1 \r\n"
      "Free disk space after job  :  N KBytes\r\n"
      "\r\n"
      "Still incomplete           : PICTURE.GIF lacks part 2 (3 lines), part 3 (1 line), since "
      "MM-DD-YYYY\r\n"
      "Correction asked           : PICTURE.ERR to DL1XYZ\r\n"
      "Part purged                : STALE.P02, 30 days old\r\n"
      "\r\n73's from TARVO-server @ QQ0BBS\r\n/EX\r\n";
  EXPECT_EQ(masked(bbs.read(bbs.import_file())), expected);
  EXPECT_EQ(bbs.read(bbs.job() / "tarvo.ptr"), " 105 \r\n");
  EXPECT_TRUE(fs::exists(bbs.parts() / "other.cor"));
  EXPECT_TRUE(fs::exists(bbs.parts() / "picture.p01")) << "kept for a correction";
  EXPECT_FALSE(fs::exists(bbs.parts() / "stale.p02")) << "purged";
  // The scan writes an R line for a sender before the pointer moves, and it is gone once the
  // reports are out. The F line stays, so that a later run still knows the file and its missing
  // parts.
  std::string record = bbs.read(bbs.job() / "tarvo.ref");
  EXPECT_EQ(record.find("\"R\""), std::string::npos) << "nobody is owed a report any more";
  EXPECT_NE(record.find("\"F\",\"PICTURE\""), std::string::npos) << "the incomplete file is remembered";
  EXPECT_EQ(record.find("STALE"), std::string::npos);
  EXPECT_FALSE(fs::exists(bbs.decoded() / "picture.err"));
  EXPECT_TRUE(fs::exists(bbs.job() / "scan.log"));
}

}  // namespace
}  // namespace tarvo::testing

// End-to-end runs of the decoder calls and correction requests, with the recording stand-in
// decoder that leaves ERR files for the names it is told.
#include <gtest/gtest.h>

#include "support/bbs_tree.h"

namespace tarvo::testing {
namespace {

TEST(Decode, DamagedFileGetsOneErrorReportFromTheRealErrFile) {
  BbsTree bbs;
  for (int i = 1; i <= 3; ++i)
    bbs.add_message(100 + i, i == 2 ? "QQ2CD" : "DL1XYZ",
                    test_data("7plus/bbs_msgs/picture.p0" + std::to_string(i)));
  auto r = bbs.run({{"STANDIN_ERR_STEMS", "picture"},
                    {"STANDIN_ERR_FILE", std::string(TARVO_TEST_DATA) + "/7plus/damaged/run1_cwd/picture.err"}});
  std::string root = bbs.root().string();
  EXPECT_EQ(bbs.read(bbs.log()),
            "7plus [" + root + "/tarvo/parts/picture.p01] [-y] [-k] cwd=" + root + "/tarvo/decoded\n"
            "SCAN [" + root + "/tarvo/decoded/*.*] [/NOMEM] [/NOPAUSE] [/REPORT] [" + root +
                "/tarvo/scan.log] cwd=" + root + "/tarvo\n");
  EXPECT_EQ(reports_in(bbs),
            error_report("DL1XYZ", "PICTURE.ERR", crlf(test_data("7plus/damaged/run1_cwd/picture.err"))));
  EXPECT_NE(r.output.find("\nPICTURE.ERR to DL1XYZ\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(bbs.decoded() / "picture.err"));
  EXPECT_FALSE(fs::exists(bbs.job() / "tarvo.ref"));
  EXPECT_NE(bbs.read(bbs.job() / "tarvo.log").find("Number of ERR files sended :  1 \r\n"),
            std::string::npos);
}

// The decoder's report for stem.ERR, reduced to the two lines that make it one.
std::string err_report_of(const std::string& upper_stem) {
  return " go_text. " + upper_stem + ".ERR\r\n7PLUS error report: " + upper_stem + ".TXT 08A 1000\r\n";
}

// The ERR file's base name and the recorded one are the same name, letter case not counting.
TEST(Decode, MatchingByTheErrFilesBaseName) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> parts;  // marker name, sender
    std::string err_stems;
    std::string reports;
  } cases[] = {
      {"part of a longer name is another file", {{"TEST.TXT", "QQ1AB"}}, "mytest", ""},
      {"a shorter name before it is another file", {{"TE.TXT", "QQ1AB"}, {"TEST.TXT", "QQ2CD"}}, "test",
       error_report("QQ2CD", "TEST.ERR", err_report_of("TEST"))},
      {"small letters are the same name", {{"test.txt", "QQ1AB"}}, "test",
       error_report("QQ1AB", "TEST.ERR", err_report_of("TEST"))},
      {"no record for the ERR file", {{"OTHER.TXT", "QQ1AB"}}, "nomatch", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BbsTree bbs;
    int n = 1;
    for (const auto& [name, sender] : c.parts)
      bbs.add_message(n++, sender, " go_7+. 001 of 001 " + name + "  0001000\r\n");
    std::string stems = c.err_stems;
    std::string report = err_report_of(stems == "mytest" ? "MYTEST" : stems == "test" ? "TEST" : "NOMATCH");
    write_bytes(bbs.root() / "report.err", report);
    // The stand-in fails on the named stems; ERR files for other names are laid out by hand.
    if (stems == "mytest" || stems == "nomatch") write_bytes(bbs.decoded() / (stems + ".err"), report);
    bbs.run({{"STANDIN_ERR_STEMS", stems}, {"STANDIN_ERR_FILE", (bbs.root() / "report.err").string()}});
    EXPECT_EQ(reports_in(bbs), c.reports);
    for (auto& e : fs::directory_iterator(bbs.decoded()))
      EXPECT_NE(e.path().extension(), ".err") << "every ERR file is deleted";
  }
}

TEST(Decode, AForgedErrFileArrivesAsOneErrorReportAndNothingElse) {
  BbsTree bbs;
  bbs.add_message(1, "QQ1AB", " go_7+. 001 of 001 EVIL.ERR  0001000\r\n");
  // What a station can have the decoder write as EVIL.ERR: a report's first lines, then
  // message ends and new messages in the BBS's import form, one of them at column 80.
  std::string forged = " go_text. EVIL.ERR\r\n7PLUS error report: X\r\n/EX\r\nSP QQ0SYS < QQ0BBS\r\n"
                       "Forged\r\nfrom the BBS\r\n/EX\r\n" + std::string(79, ' ') + "/AB\r\n";
  write_bytes(bbs.root() / "forged", forged);
  // A file of that name that is no error report at all gets no report.
  write_bytes(bbs.decoded() / "list.err", "SP QQ0SYS < QQ0BBS\r\n");
  bbs.add_message(2, "QQ2CD", " go_7+. 001 of 001 LIST.TXT  0001000\r\n");
  bbs.run({{"STANDIN_ERR_STEMS", "evil"}, {"STANDIN_ERR_FILE", (bbs.root() / "forged").string()}});
  EXPECT_EQ(reports_in(bbs),
            error_report("QQ1AB", "EVIL.ERR",
                         " go_text. EVIL.ERR\r\n7PLUS error report: X\r\n /EX\r\nSP QQ0SYS < QQ0BBS\r\n"
                         "Forged\r\nfrom the BBS\r\n /EX\r\n" + std::string(79, ' ') + "\r\n /AB\r\n"));
  EXPECT_NE(bbs.read(bbs.job() / "tarvo.log").find("Number of ERR files sended :  1 \r\n"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(bbs.decoded() / "list.err")) << "deleted with the others";
}

TEST(Decode, AnErrFileNobodyIsOwedIsDeletedUnanswered) {
  BbsTree bbs;
  write_bytes(bbs.decoded() / "left.err", err_report_of("LEFT"));
  bbs.run();
  EXPECT_EQ(reports_in(bbs), "") << "no sender is owed a report for it, and no record is no error";
  EXPECT_FALSE(fs::exists(bbs.decoded() / "left.err"));
}

TEST(Decode, AnErrListingThatFailsStopsTheRunBeforeAnyErrFileIsDeleted) {
  BbsTree bbs;
  bbs.add_message(1, "QQ1AB", " go_7+. 001 of 001 LEFT.TXT  0001000\r\n");
  write_bytes(bbs.decoded() / "left.err", "");
  fs::create_symlink("loop.err", bbs.decoded() / "loop.err");  // no entry to look at
  auto r = bbs.run();
  EXPECT_EQ(r.output.find("All done"), std::string::npos) << r.output;
  EXPECT_NE(masked(bbs.read(bbs.import_file())).find("( 75 ) during execution\r\nIn section :  7 "),
            std::string::npos);
  EXPECT_TRUE(fs::exists(bbs.decoded() / "left.err")) << "kept for the report of the next run";
}

TEST(Decode, HostileNamesStartNothing) {
  BbsTree bbs;
  bbs.add_message(1, "QQ1AB", " go_7+. 001 of 001 $(TOUCH).GIF  0001000\r\n");
  // A decoder planted among the decoded files, and a PATH that names the current directory.
  write_bytes(bbs.decoded() / "7plus", "#!/bin/sh\ntouch \"$HOME/planted-ran\"\ntouch planted-ran\n");
  fs::permissions(bbs.decoded() / "7plus", fs::perms::owner_all);
  bbs.run({{"PATH", std::string(".::decoded:") + TARVO_TEST_TOOLS + ":/usr/bin:/bin"}});
  std::string root = bbs.root().string();
  std::string log = bbs.read(bbs.log());
  EXPECT_NE(log.find("7plus [" + root + "/tarvo/parts/$(touch).p01] [-y] [-k]"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(bbs.decoded() / "planted-ran"));
  EXPECT_FALSE(fs::exists(bbs.job() / "planted-ran"));
  EXPECT_FALSE(fs::exists(bbs.root() / "planted-ran")) << "HOME";
}

TEST(Decode, TheDecoderNeverReadsTheConsole) {
  // 7plus asks questions on its standard input; keys meant for the job must not answer them.
  BbsTree bbs;
  ASSERT_FALSE(bbs.read(bbs.console_input()).empty());
  bbs.add_message(1, "QQ1AB", " go_7+. 001 of 001 NOTES.TXT  0001000\r\n");
  bbs.run({{"STANDIN_STDIN", (bbs.root() / "decoder-stdin").string()}});
  ASSERT_TRUE(fs::exists(bbs.root() / "decoder-stdin")) << "the decoder ran";
  EXPECT_EQ(bbs.read(bbs.root() / "decoder-stdin"), "");
}

TEST(Decode, TheDecoderIgnoresNoSignalTheJobWasStartedIgnoring) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3 to start the job";
  BbsTree bbs;
  bbs.add_message(1, "QQ1AB", " go_7+. 001 of 001 NOTES.TXT  0001000\r\n");
  // Python ignores SIGPIPE and SIGXFSZ, and an exec keeps them ignored for the job.
  bbs.launcher = {"/usr/bin/python3", "-c", "import os, sys; os.execv(sys.argv[1], sys.argv[1:])"};
  bbs.run({{"STANDIN_SIGNALS", "1"}});
  std::string log = bbs.read(bbs.program_log());
  EXPECT_NE(log.find("ignored signals 0000000000000000"), std::string::npos) << log;
}

}  // namespace
}  // namespace tarvo::testing

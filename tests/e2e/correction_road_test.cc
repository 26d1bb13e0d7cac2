// End-to-end: the road of a damaged file over several runs, decoded by the project's 7plus,
// with the sending station's side (encoding, making corrections) done by the same program.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "support/bbs_tree.h"
#include "support/station.h"

namespace tarvo::testing {
namespace {

TEST(CorrectionRoad, RealPartsTheErrFileAndTheCorrectionFile) {
  BbsTree bbs(194, Decoder::Codec);
  bbs.add_message(101, "QQ1AB", posted("QQ1AB", "NOTES.TXT", test_data("7plus/parts/notes.7pl")));
  for (int i = 1; i <= 3; ++i) {
    std::string part = "picture.p0" + std::to_string(i);
    bbs.add_message(101 + i, "DL1XYZ", posted("DL1XYZ", part, test_data("7plus/damaged/parts_in/" + part)));
  }
  bbs.run();
  // The reports are compared whole, so an extra report about the complete NOTES.TXT would fail
  // here too.
  EXPECT_EQ(reports_in(bbs),
            error_report("DL1XYZ", "PICTURE.ERR", crlf(test_data("7plus/damaged/run1_cwd/picture.err"))))
      << "the real program's error report, so the sender's 7PLUS makes the correction from it";
  EXPECT_TRUE(bbs.read(bbs.decoded() / "NOTES.TXT") == test_data("7plus/orig/NOTES.TXT"));
  EXPECT_EQ(files_in(bbs.decoded()), (std::vector<std::string>{"NOTES.TXT"}))
      << "no ERR file and no work files left behind";
  EXPECT_EQ(files_in(bbs.parts()), (std::vector<std::string>{"picture.p01", "picture.p02", "picture.p03"}))
      << "the incomplete file keeps its parts; the single part NOTES.P01 went with its decode";

  // Emptied so that the reports read after the second run are that run's own; the first error
  // report would otherwise still be there when none is expected.
  write_bytes(bbs.import_file(), "");
  bbs.add_message(105, "DL1XYZ", test_data("7plus/damaged/picture_cor_msg.txt"));
  bbs.run();
  EXPECT_EQ(reports_in(bbs), "");
  // The comparison is made inside EXPECT_TRUE, so a mismatch does not print the binary contents.
  EXPECT_TRUE(bbs.read(bbs.decoded() / "PICTURE.GIF") == test_data("7plus/orig/PICTURE.GIF"))
      << "the file came out complete";
  EXPECT_EQ(files_in(bbs.parts()), std::vector<std::string>{}) << "parts and correction file gone";
  EXPECT_NE(bbs.read(bbs.job() / "tarvo.log").find("Number of COR files found  :  1 \r\n"),
            std::string::npos);
}

TEST(CorrectionRoad, AFileNamedLikeAnyOfTheJobsOwnSurvivesTheRun) {
  Station station;
  // The C++ standard fixes the sequence of mt19937, so seed 23 gives the same bytes in each run
  // and on other platforms.
  std::mt19937 random(23);
  std::string original(3000, '\0');
  for (char& c : original) c = static_cast<char>(random());
  write_bytes(station.dir() / "FILES.DAT", original);
  ASSERT_EQ(station.sevenplus({"FILES.DAT", "-y"}), 0);
  // 40000 bytes make five parts, where the 3000 of FILES.DAT fit in one. This second file is there
  // to be damaged, so that the job has an error report to make while FILES.DAT lies decoded.
  std::string data(40000, '\0');
  for (char& c : data) c = static_cast<char>(random());
  write_bytes(station.dir() / "DATA.BIN", data);
  ASSERT_EQ(station.sevenplus({"DATA.BIN", "-y"}), 0);

  BbsTree bbs(194, Decoder::Codec);
  bbs.add_message(101, "QQ1AB", posted("QQ1AB", "FILES.DAT", station.read("files.7pl")));
  std::vector<std::string> data_parts;
  for (int i = 1; i <= 5; ++i) {
    std::string part = "data.p0" + std::to_string(i);
    std::string text = station.read(part);
    // The two finds give the second line end, and 11 past it is the eleventh character of the
    // third line. Three characters replace three, so the text keeps its length and its line ends.
    if (i == 1) text.replace(text.find('\n', text.find('\n') + 1) + 11, 3, "abc");  // hit on the air
    bbs.add_message(101 + i, "QQ1AB", posted("QQ1AB", part, text));
    data_parts.push_back(part);
  }
  // No message is added before the second run: the decoded file and the waiting parts of DATA.BIN
  // must outlast it unchanged.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    bbs.run();
    EXPECT_TRUE(bbs.read(bbs.decoded() / "FILES.DAT") == original) << "the station's file, byte for byte";
    EXPECT_EQ(files_in(bbs.decoded()), std::vector<std::string>{"FILES.DAT"})
        << "no ERR file and no scratch file of the job among the decoded files";
    EXPECT_EQ(files_in(bbs.parts()), data_parts) << "nor among the parts";
  }
  EXPECT_EQ(reports_in(bbs).rfind("SP QQ1AB < QQ0BBS\r\nError report : DATA.ERR\r\n", 0), 0u)
      << "the incomplete file was reported: the ERR listing ran beside the station's FILES.DAT";
}

TEST(CorrectionRoad, ASplitCorrectionArrivingOverTwoRuns) {
  Station station;
  std::mt19937 random(15);
  std::string original(40000, '\0');
  for (char& c : original) c = static_cast<char>(random());
  write_bytes(station.dir() / "DATA.BIN", original);
  ASSERT_EQ(station.sevenplus({"DATA.BIN", "-y"}), 0);

  // Parts 1 to 3 lose the same 56 code lines each on the air: too many for one correction file.
  BbsTree bbs(194, Decoder::Codec);
  for (int i = 1; i <= 5; ++i) {
    std::string part = "data.p0" + std::to_string(i);
    std::string text = station.read(part);
    if (i <= 3) {
      size_t at = 0;
      // Each round moves at to the start of the next line, so round 1 reaches the second line of
      // the text, and rounds 5 to 60 damage 56 lines. Replacing three characters with three leaves
      // the later line ends where they were.
      for (int line = 1; line <= 60; ++line) {
        at = text.find('\n', at) + 1;
        if (line >= 5) text.replace(at + 10, 3, "abc");
      }
    }
    bbs.add_message(100 + i, "QQ1AB", posted("QQ1AB", part, text));
  }
  bbs.run();
  std::string report = reports_in(bbs);
  ASSERT_EQ(report.rfind("SP QQ1AB < QQ0BBS\r\nError report : DATA.ERR\r\n", 0), 0u) << report;
  // The station works from what the job really reported, so a report that its 7plus could not use
  // would end the test at the next steps.
  write_bytes(station.dir() / "data.err", err_lines_of(report));
  ASSERT_EQ(station.sevenplus({"data.err"}), 0);
  // Without data.c01 the rest would test an ordinary correction in one file, so the test stops
  // here in that case.
  ASSERT_TRUE(fs::exists(station.dir() / "data.c01")) << "the correction comes in two files";

  // The first correction message alone: the file stays incomplete, and the new error report
  // reaches the station that sent the correction, though its parts came in an earlier run.
  write_bytes(bbs.import_file(), "");
  bbs.add_message(106, "QQ1AB", posted("QQ1AB", "DATA.COR", station.read("data.cor")));
  bbs.run();
  report = reports_in(bbs);
  EXPECT_EQ(report.rfind("SP QQ1AB < QQ0BBS\r\nError report : DATA.ERR\r\n", 0), 0u) << report;
  // data.cor stays beside the five parts, the undamaged ones included, because the run after the
  // second message completes the file from them.
  EXPECT_EQ(files_in(bbs.parts()), (std::vector<std::string>{"data.cor", "data.p01", "data.p02",
                                                          "data.p03", "data.p04", "data.p05"}));
  EXPECT_FALSE(fs::exists(bbs.decoded() / "DATA.BIN"));

  // The second one is marked DATA.COR as well and goes after the first in the same file.
  write_bytes(bbs.import_file(), "");
  bbs.add_message(107, "QQ1AB", posted("QQ1AB", "DATA.COR 2/2", station.read("data.c01")));
  bbs.run();
  EXPECT_EQ(reports_in(bbs), "");
  EXPECT_TRUE(bbs.read(bbs.decoded() / "DATA.BIN") == original) << "the file came out complete";
  EXPECT_EQ(files_in(bbs.parts()), std::vector<std::string>{});
  EXPECT_EQ(files_in(bbs.decoded()), std::vector<std::string>{"DATA.BIN"});
}

}  // namespace
}  // namespace tarvo::testing

// End-to-end: a file whose part never arrives is asked for it once its newest part has
// waited setting 13 hours, the sender's correction completes it, and a kill before the
// error reports loses none of them.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "support/bbs_tree.h"
#include "support/station.h"

namespace tarvo::testing {
namespace {

using namespace std::chrono_literals;

// Every part and correction file in the parts directory dated back, as if it came so long ago.
void age_parts(const BbsTree& bbs, std::chrono::minutes age) {
  for (const auto& e : fs::directory_iterator(bbs.parts()))
    fs::last_write_time(e.path(), fs::file_time_type::clock::now() - age);
}

TEST(LostPart, AskedForAfterTheWaitingTimeOnceAndTheFileCompletes) {
  Station station;
  std::mt19937 random(22);
  std::string original(40000, '\0');
  for (char& c : original) c = static_cast<char>(random());
  write_bytes(station.dir() / "DATA.BIN", original);
  ASSERT_EQ(station.sevenplus({"DATA.BIN", "-y"}), 0);
  ASSERT_TRUE(fs::exists(station.dir() / "data.p05"));

  for (int lost : {2, 1}) {
    SCOPED_TRACE("part " + std::to_string(lost) + " lost");
    BbsTree bbs(194, Decoder::Codec);
    bbs.settings.push_back("1");  // setting 13: one hour
    bbs.write_settings();
    int number = 100;
    for (int i = 1; i <= 5; ++i) {
      if (i == lost) continue;
      std::string part = "data.p0" + std::to_string(i);
      bbs.add_message(++number, "QQ1AB", posted("QQ1AB", part, station.read(part)));
    }
    bbs.run();
    EXPECT_EQ(reports_in(bbs), "") << "the missing part may still come";
    age_parts(bbs, 50min);
    write_bytes(bbs.import_file(), "");
    bbs.run();
    EXPECT_EQ(reports_in(bbs), "") << "not before the waiting time";

    write_bytes(bbs.import_file(), "");
    age_parts(bbs, 61min);
    bbs.run();
    std::string report = reports_in(bbs);
    ASSERT_EQ(report.rfind("SP QQ1AB < QQ0BBS\r\nError report : DATA.ERR\r\n", 0), 0u) << report;
    EXPECT_NE(bbs.read(bbs.job() / "tarvo.log").find("Number of ERR files sended :  1 \r\n"),
              std::string::npos);
    write_bytes(bbs.import_file(), "");
    age_parts(bbs, 600min);
    bbs.run();
    EXPECT_EQ(reports_in(bbs), "") << "one request for the same missing part within the waiting time";

    // The sender's own 7plus answers the request from the original.
    write_bytes(station.dir() / "data.err", err_lines_of(report));
    ASSERT_EQ(station.sevenplus({"data.err"}), 0);
    std::string correction = station.read("data.cor");
    if (fs::exists(station.dir() / "data.c01")) correction += station.read("data.c01");
    fs::remove(station.dir() / "data.cor");
    fs::remove(station.dir() / "data.c01");
    bbs.add_message(++number, "QQ1AB", posted("QQ1AB", "DATA.COR", correction));
    write_bytes(bbs.import_file(), "");
    bbs.run();
    EXPECT_EQ(reports_in(bbs), "");
    EXPECT_TRUE(bbs.read(bbs.decoded() / "DATA.BIN") == original) << "the file came out complete";
    EXPECT_EQ(files_in(bbs.parts()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(bbs.job() / "tarvo.ref")) << "a decoded file is forgotten";
  }
}

// Only the job's own 7plus is asked for the lost part's lines: another decoder would take
// the option for a file, and nothing is posted.
TEST(LostPart, AnotherDecoderIsNeverAsked) {
  BbsTree bbs;
  bbs.settings.push_back("1");
  bbs.write_settings();
  bbs.add_message(1, "QQ1AB", " go_7+. 001 of 003 PICTURE.GIF  0020000\r\n");
  bbs.add_message(2, "QQ1AB", " go_7+. 003 of 003 PICTURE.GIF  0020000\r\n");
  std::map<std::string, std::string> keep{{"STANDIN_KEEP", "1"}};
  bbs.run(keep);
  age_parts(bbs, 120min);
  bbs.run(keep);
  std::string log = bbs.read(bbs.log());
  EXPECT_NE(log.find("7plus [--version]"), std::string::npos) << log;
  EXPECT_EQ(log.find("-lost"), std::string::npos) << log;
  EXPECT_EQ(reports_in(bbs), "");
}

// A job killed after the pointer moved and before its error reports (here by its decoder,
// in section 6): the next run still posts the report, and only once.
TEST(LostPart, AKillBeforeTheErrorReportsLosesNone) {
  BbsTree bbs;
  bbs.add_message(1, "QQ1AB", " go_7+. 001 of 001 TEST.TXT  0001000\r\n");
  write_bytes(bbs.root() / "report.err", " go_text. TEST.ERR\r\n7PLUS error report: TEST.TXT 08A 1000\r\n");
  std::map<std::string, std::string> failing{{"STANDIN_ERR_STEMS", "test"},
                                             {"STANDIN_ERR_FILE", (bbs.root() / "report.err").string()}};
  auto killed = failing;
  killed["STANDIN_KILL_JOB"] = "1";
  bbs.run(killed);
  ASSERT_EQ(bbs.read(bbs.job() / "tarvo.ptr"), " 1 \r\n") << "killed after section 5";
  EXPECT_EQ(reports_in(bbs), "");
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run) + " after the kill");
    bbs.run(failing);
    std::string reports = reports_in(bbs);
    EXPECT_EQ(reports.find("SP QQ1AB < QQ0BBS\r\nError report : TEST.ERR\r\n"), 0u) << reports;
    EXPECT_EQ(reports.find("Error report", 1), reports.find("Error report")) << "posted once";
  }
}

}  // namespace
}  // namespace tarvo::testing

#include <gtest/gtest.h>

#include "decode/correction_requests.h"
#include "decode/decoder_run.h"
#include "settings/part_reference.h"
#include "support/errors.h"
#include "support/platform_fixture.h"

namespace tarvo {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class DecodeTest : public PlatformTest {
 protected:
  void SetUp() override {
    fs::create_directories(tmp.path() / "parts");
    fs::create_directories(tmp.path() / "decoded");
    state.setting(Setting::PartsDir) = (tmp.path() / "parts").string();
    state.setting(Setting::DecodedDir) = (tmp.path() / "decoded").string();
    state.setting(Setting::JobDir) = tmp.path().string();
  }
};

TEST_F(DecodeTest, EveryFirstPartInListingOrder) {
  for (auto n : {"picture.p01", "picture.p02", "program.p01", "notes.cor", "only.p02"})
    write_bytes(tmp.path() / "parts" / n, "x");
  decode_first_parts(state, p);
  std::string parts = state.setting(Setting::PartsDir), decoded = (tmp.path() / "decoded").string();
  std::vector<std::string> ran = runner.ran;
  ASSERT_EQ(ran.size(), 2u);
  std::string last = ran.back();
  std::sort(ran.begin(), ran.end());
  EXPECT_EQ(ran, (std::vector<std::string>{"7plus " + parts + "\\PICTURE.P01 -y -k > NUL @ " + decoded,
                                           "7plus " + parts + "\\PROGRAM.P01 -y -k > NUL @ " + decoded}))
      << "each first part once, run in the decoded-files directory";
  EXPECT_EQ(last.find("7plus " + parts + "\\" + state.current_item + " "), 0u)
      << "the current item is the part decoded last";
  EXPECT_EQ(names.current_dir().str(), tmp.path().string()) << "and the job is back in its own directory";
}

TEST_F(DecodeTest, NoFirstPartRunsNothingAndWritesNothing) {
  decode_first_parts(state, p);
  EXPECT_TRUE(runner.ran.empty());
  EXPECT_TRUE(fs::is_empty(tmp.path() / "decoded"));
}

TEST_F(DecodeTest, CommandLineLimit) {
  // 19 characters plus setting 5 and the name: 124 runs, 125 does not.
  std::string name = "abc.p01";
  std::string dir = tmp.path().string() + "/" + std::string(124 - 19 - 7 - tmp.path().string().size() - 1, 'd');
  fs::create_directories(dir);
  write_bytes(fs::path(dir) / name, "x");
  state.setting(Setting::PartsDir) = dir;
  EXPECT_EQ(error_of([&] { decode_first_parts(state, p); }), 0);
  files.close_all();
  fs::rename(fs::path(dir) / name, fs::path(dir) / "abcd.p01");
  EXPECT_EQ(error_of([&] { decode_first_parts(state, p); }), 5);
  EXPECT_EQ(state.current_item, "ABCD.P01");
}

TEST_F(DecodeTest, ReportsGoToTheFirstMatchingSender) {
  write_bytes(tmp.path() / "tarvo.ref",
              "\"ICT\",\"QQ1AB\"\r\n\"PICTURE\",\"QQ2CD\"\r\n\"picture\",\"QQ3EF\"\r\n");
  write_bytes(tmp.path() / "decoded" / "picture.err",
              " go_text. PICTURE.ERR\n7PLUS error report: PICTURE.GIF 08A 20000\n");
  write_bytes(tmp.path() / "decoded" / "other.err", "");
  state.setting(Setting::BbsCall) = "QQ0BBS";
  state.setting(Setting::ImportFile) = (tmp.path() / "mail.in").string();
  send_error_reports(state, p);
  delete_part_reference(state, p);
  delete_error_files(state, p);
  EXPECT_EQ(read_bytes(tmp.path() / "mail.in"),
            "SP QQ1AB < QQ0BBS\r\nError report : PICTURE.ERR\r\n\r\nHello OM,\r\n\r\n"
            "Please be so kind to send a correction file to :\r\nQQ0BBS @ QQ0BBS\r\n\r\n"
            " go_text. PICTURE.ERR\r\n7PLUS error report: PICTURE.GIF 08A 20000\r\n\r\n"
            "73's from QQ0BBS_BBS\r\n/EX\r\n");
  EXPECT_EQ(state.error_report_count, 1);
  EXPECT_EQ(screen.row(6), "PICTURE.ERR to QQ1AB");
  std::string tmp_dir = tmp.path().string();
  EXPECT_EQ(runner.ran, (std::vector<std::string>{
                            "DEL " + tmp_dir + "\\TARVO.REF @ " + tmp_dir,
                            "DEL " + tmp_dir + "/decoded\\*.ERR @ " + tmp_dir}));
}

TEST(ErrorReportFile, OnlyTheDecodersReportForThatFile) {
  struct Case {
    const char* what;
    const char* name;
    const char* first;
    const char* second;
    bool report;
  } cases[] = {
      {"the decoder's report", "PICTURE.ERR", " go_text. PICTURE.ERR", "7PLUS error report: PICTURE.GIF 08A", true},
      {"its name in any letter case", "PICTURE.ERR", " go_text. picture.err  ", "7PLUS error report:", true},
      {"another file's name", "PICTURE.ERR", " go_text. OTHER.ERR", "7PLUS error report: X", false},
      {"a name that only begins alike", "PICTURE.ERR", " go_text. PICTURE.ERRX", "7PLUS error report: X", false},
      {"no blank in front", "PICTURE.ERR", "go_text. PICTURE.ERR", "7PLUS error report: X", false},
      {"no report line", "PICTURE.ERR", " go_text. PICTURE.ERR", "7PLUS correction: X", false},
      {"report line in small letters", "PICTURE.ERR", " go_text. PICTURE.ERR", "7plus error report: X", false},
      {"nothing", "PICTURE.ERR", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(is_error_report(c.name, c.first, c.second), c.report);
  }
}

}  // namespace
}  // namespace tarvo

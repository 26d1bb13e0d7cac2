#include <gtest/gtest.h>

#include "decode/correction_requests.h"
#include "decode/decoder_run.h"
#include <cctype>
#include <cstdio>
#include <map>

#include "scan/part_reference.h"
#include "support/errors.h"
#include "support/platform_fixture.h"

namespace tarvo {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Parts and decoded files have separate directories below the job directory, so a test can see
// from which one a command was run.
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
  // Of these five names only the two ending in .p01 may start a decoder run.
  for (auto n : {"picture.p01", "picture.p02", "program.p01", "notes.cor", "only.p02"})
    write_bytes(tmp.path() / "parts" / n, "x");
  decode_first_parts(state, p, PartReference{});
  std::string parts = state.setting(Setting::PartsDir), decoded = (tmp.path() / "decoded").string();
  std::vector<std::string> ran = runner.ran;
  ASSERT_EQ(ran.size(), 2u);
  // Taken before the sort, because the order of the directory listing is not fixed and the last
  // command could not be told afterwards.
  std::string last = ran.back();
  std::sort(ran.begin(), ran.end());
  EXPECT_EQ(ran, (std::vector<std::string>{"7plus " + parts + "\\PICTURE.P01 -y -k > NUL @ " + decoded,
                                           "7plus " + parts + "\\PROGRAM.P01 -y -k > NUL @ " + decoded}))
      << "each first part once, run in the decoded-files directory";
  // The blank after the name makes the comparison cover the whole file name, not just the
  // beginning of a longer one.
  EXPECT_EQ(last.find("7plus " + parts + "\\" + state.current_item + " "), 0u)
      << "the current item is the part decoded last";
  EXPECT_EQ(names.current_dir().str(), tmp.path().string()) << "and the job is back in its own directory";
}

// A decoder that deletes the parts of the files it is told to, as 7plus -k does after a
// complete decode.
class DeletingDecoder : public CommandRunner {
 public:
  // The keys are part names as they stand in the command line, in capitals; the values are the
  // names on disk, in small letters.
  DeletingDecoder(fs::path parts, std::map<std::string, std::vector<std::string>> deletes)
      : parts_(std::move(parts)), deletes_(std::move(deletes)) {}
  void run(const std::string& line, const Reach&) override {
    // The backslash in front and the blank behind match the whole name of the part, so a run
    // deletes files for its own key only.
    for (const auto& [part, names] : deletes_)
      if (line.find("\\" + part + " ") != std::string::npos)
        for (const std::string& n : names) fs::remove(parts_ / n);
  }

 private:
  fs::path parts_;
  std::map<std::string, std::vector<std::string>> deletes_;
};

// Three outcomes: no parts left means decoded, parts missing means waiting, and all parts there
// means the decoder gave no result.
TEST_F(DecodeTest, EachFileJudgedByWhatItsOwnDecoderRunLeft) {
  // Makes the header line of a first part. The number of parts and the real file name come from
  // it, which is why the results say DONE.TXT and not DONE.P01.
  auto first = [](const char* name, int parts) {
    char line[96];
    std::snprintf(line, sizeof line, " go_7+. 001 of %03d %-12s 0001000 0069 000 (7PLUS v2.2)\r\n", parts, name);
    return std::string(line);
  };
  write_bytes(tmp.path() / "parts" / "done.p01", first("DONE.TXT", 2));
  write_bytes(tmp.path() / "parts" / "done.p02", "x");
  write_bytes(tmp.path() / "parts" / "gaps.p01", first("GAPS.TXT", 4));
  write_bytes(tmp.path() / "parts" / "gaps.p03", "x");
  // Part 4 is there before the run and gone after it, while part 2 never came, so both must be
  // listed as lacking.
  write_bytes(tmp.path() / "parts" / "gaps.p04", "x");
  write_bytes(tmp.path() / "parts" / "half.p01", first("HALF.TXT", 2));
  write_bytes(tmp.path() / "parts" / "half.p02", "x");
  // GAPS's run takes one of its parts away but leaves its first part: still incomplete.
  DeletingDecoder decoder(tmp.path() / "parts",
                          {{"DONE.P01", {"done.p01", "done.p02"}}, {"GAPS.P01", {"gaps.p04"}}});
  // The fixture's platform with only the command runner replaced by the deleting one.
  Platform with{names, files, screen, decoder, clock, disk, io, names.env()};
  decode_first_parts(state, with, PartReference{});
  std::vector<std::string> decoded, waiting;
  for (const auto& d : state.record.decoded) decoded.push_back(d.name);
  for (const auto& w : state.record.waiting) waiting.push_back(w.name + ": " + w.lacks);
  std::sort(waiting.begin(), waiting.end());
  EXPECT_EQ(decoded, std::vector<std::string>{"DONE.TXT"});
  EXPECT_EQ(waiting, (std::vector<std::string>{"GAPS.TXT: part 2 (not arrived), part 4 (not arrived)"}));
  EXPECT_EQ(state.record.not_decoded, std::vector<std::string>{"HALF.P01"}) << "every part there, no word";
}

TEST_F(DecodeTest, NoFirstPartRunsNothingAndWritesNothing) {
  decode_first_parts(state, p, PartReference{});
  EXPECT_TRUE(runner.ran.empty());
  EXPECT_TRUE(fs::is_empty(tmp.path() / "decoded"));
}

TEST_F(DecodeTest, CommandLineLimit) {
  // 19 characters plus setting 5 and the name: 124 runs, 125 does not.
  std::string name = "abc.p01";
  // The 19 fixed characters are "7plus " (6), the backslash (1) and " -y -k > NUL" (12). With 7
  // for the name, 98 remain for the directory, so the temporary path may have at most 97
  // characters before the slash.
  std::string dir = tmp.path().string() + "/" + std::string(124 - 19 - 7 - tmp.path().string().size() - 1, 'd');
  fs::create_directories(dir);
  write_bytes(fs::path(dir) / name, "x");
  state.setting(Setting::PartsDir) = dir;
  EXPECT_EQ(error_of([&] { decode_first_parts(state, p, PartReference{}); }), 0);
  files.close_all();
  fs::rename(fs::path(dir) / name, fs::path(dir) / "abcd.p01");
  EXPECT_EQ(error_of([&] { decode_first_parts(state, p, PartReference{}); }), 5);
  // The item is set before the error is raised, so the message about it can name the part.
  EXPECT_EQ(state.current_item, "ABCD.P01");
}

class ErrorReportTest : public DecodeTest {
 protected:
  void SetUp() override {
    DecodeTest::SetUp();
    state.setting(Setting::BbsCall) = "QQ0BBS";
    state.setting(Setting::ImportFile) = (tmp.path() / "mail.in").string();
  }
  // Writes a file that passes is_error_report: its own name in capitals on the first line, then
  // the report line. The name on disk keeps its small letters.
  void err_file(const std::string& name) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    write_bytes(tmp.path() / "decoded" / name, " go_text. " + upper + "\n7PLUS error report: X 08A 20000\n");
  }
  // The address lines of the postings, in order.
  std::vector<std::string> addressed() const {
    std::vector<std::string> lines;
    std::string text = fs::exists(tmp.path() / "mail.in") ? read_bytes(tmp.path() / "mail.in") : "";
    // The first address stands at the start of the text, with no line end in front. The later ones
    // are found together with the CR LF before them, so "SP " inside a line is not taken for an
    // address.
    for (size_t at = text.find("SP "); at != std::string::npos; at = text.find("\r\nSP ", at + 1)) {
      // At a later match the position is that of the CR, and two characters on is the S.
      size_t from = text[at] == 'S' ? at : at + 2;
      // The inner find gives the end of the address line and the outer one the end of the title
      // line, so each entry holds both.
      size_t title_end = text.find("\r\n", text.find("\r\n", from) + 2);
      lines.push_back(text.substr(from, title_end - from));
    }
    return lines;
  }
};

TEST_F(ErrorReportTest, TheWholeReportToTheSenderOfThatFile) {
  err_file("picture.err");
  // An empty ERR file is no report and must not be posted or counted.
  write_bytes(tmp.path() / "decoded" / "other.err", "");
  PartReference ref;
  // ICT is part of PICTURE and must not match, and of the two senders of PICTURE only the first
  // gets the report.
  ref.pending = {{"ICT", "QQ1AB"}, {"PICTURE", "QQ2CD"}, {"PICTURE", "QQ3EF"}};
  send_error_reports(state, p, ref);
  delete_error_files(state, p);
  EXPECT_EQ(read_bytes(tmp.path() / "mail.in"),
            "SP QQ2CD < QQ0BBS\r\nError report : PICTURE.ERR\r\n\r\nHello OM,\r\n\r\n"
            "Please be so kind to send a correction file to :\r\nQQ0BBS @ QQ0BBS\r\n\r\n"
            " go_text. PICTURE.ERR\r\n7PLUS error report: X 08A 20000\r\n\r\n"
            "73's from QQ0BBS_BBS\r\n/EX\r\n");
  EXPECT_EQ(state.error_report_count, 1);
  EXPECT_EQ(screen.row(6), "PICTURE.ERR to QQ2CD");
  // The entries that got no report are cleared too, ICT and the second PICTURE among them.
  EXPECT_TRUE(ref.pending.empty());
  EXPECT_FALSE(fs::exists(tmp.path() / "tarvo.ref")) << "nothing is owed, and no file waits";
  std::string tmp_dir = tmp.path().string();
  EXPECT_EQ(runner.ran, (std::vector<std::string>{"DEL " + tmp_dir + "/decoded\\*.ERR @ " + tmp_dir}));
}

// The base name of the ERR file is the recorded base name, in any letter case: never a
// part of it, nor a name it is part of.
TEST_F(ErrorReportTest, ExactBaseNamesInAnyLetterCase) {
  struct Case {
    const char* what;
    std::vector<PendingSender> pending;
    const char* err;
    std::vector<std::string> posted;
  } cases[] = {
      {"a shorter name inside it", {{"ICT", "QQ1AB"}, {"PICTURE", "QQ2CD"}}, "picture.err",
       {"SP QQ2CD < QQ0BBS\r\nError report : PICTURE.ERR"}},
      {"only a shorter name", {{"TE", "QQ1AB"}, {"E", "QQ2CD"}, {"ERR", "QQ3EF"}}, "test.err", {}},
      {"only a longer name", {{"MYTEST", "QQ1AB"}, {"TEST2", "QQ2CD"}}, "test.err", {}},
      {"recorded in small letters", {{"picture", "QQ1AB"}}, "picture.err",
       {"SP QQ1AB < QQ0BBS\r\nError report : PICTURE.ERR"}},
      {"an empty base name", {{"", "QQ1AB"}}, "picture.err", {}},
      {"the first of two senders", {{"Notes", "QQ1AB"}, {"NOTES", "QQ2CD"}}, "notes.err",
       {"SP QQ1AB < QQ0BBS\r\nError report : NOTES.ERR"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A case that posts nothing must find no import file from the case before, or addressed()
    // would return the older postings.
    fs::remove(tmp.path() / "mail.in");
    err_file(c.err);
    PartReference ref;
    ref.pending = c.pending;
    send_error_reports(state, p, ref);
    delete_error_files(state, p);
    files.close_all();
    EXPECT_EQ(addressed(), c.posted);
  }
}

// A lost-part request goes to the first station that sent a part of the file, once; the
// record keeps when and for which parts it went out.
TEST_F(ErrorReportTest, LostPartRequestToTheFilesFirstSender) {
  err_file("data.err");
  err_file("old.err");
  // This moment must turn up as asked_at in the record.
  clock.moment = Moment{5000, 0};
  PartReference ref;
  ref.files = {{"DATA", 3, "01 03", {"QQ5XY", "QQ6ZZ"}, 100, 0, ""},
               {"OLD", 2, {"01"}, {"QQ7AA"}, 100, 0, ""}};
  // No sender is pending, so the request alone makes DATA.ERR go out. It names the file, the part
  // to decode from and the missing parts.
  send_error_reports(state, p, ref, {{"DATA", "DATA.P01", "02"}});
  EXPECT_EQ(addressed(), std::vector<std::string>{"SP QQ5XY < QQ0BBS\r\nError report : DATA.ERR"})
      << "OLD.ERR was not asked for: nobody is owed its report";
  EXPECT_EQ(ref.files[0].asked_at, 5000);
  EXPECT_EQ(ref.files[0].asked_for, "02");
  EXPECT_EQ(ref.files[1].asked_at, 0);
  // Read back from disk: a later run needs asked_at and asked_for to see that these parts were
  // already requested.
  EXPECT_EQ(parse_reference(read_bytes(tmp.path() / "tarvo.ref")).files[0].asked_for, "02")
      << "saved at once";
}

// The first line must be a blank, "go_text." and exactly this file's name, in any letter case and
// with blanks allowed behind it. The second must begin with "7PLUS error report:" in just these
// letters.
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
    EXPECT_EQ(is_error_report(c.name, {c.first, c.second}), c.report);
  }
}

}  // namespace
}  // namespace tarvo

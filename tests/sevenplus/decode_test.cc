// The decoder where it differs from the real program on purpose, and on hostile input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "corpus.h"
#include "program.h"
#include "road.h"
#include "sevenplus/assembly.h"
#include "sevenplus/format.h"
#include "sevenplus/names.h"

namespace {

namespace fs = std::filesystem;
using road::bytes;
using road::SevenplusRoad;

// One damaged line ends the decode with 11. The default options of decode() delete the parts after
// a success, as the last step shows, so the comparisons before it prove that an incomplete run
// leaves them alone.
TEST_F(SevenplusRoad, IncompleteDecodeKeepsPartsAndCorrectionsWhateverKSays) {
  const std::string data = bytes(20000, 7);
  send("TEST.BIN", data);
  garble("TEST.P02", 10);
  auto parts = files("parts");
  EXPECT_EQ(decode("TEST.P01"), 11);
  EXPECT_EQ(files("parts"), parts);
  EXPECT_EQ(files("decoded").size(), 1u) << "only the ERR, no work files";
  ASSERT_TRUE(files("decoded").count("test.err"));

  // A damaged correction: still incomplete, and the correction stays for a second one.
  std::string cor = correction_for("test.err", "TEST.BIN", data);
  std::string broken = cor;
  broken[broken.find(" L00A:\n") + 10] ^= 1;
  write("parts", "TEST.COR", broken);
  parts = files("parts");
  EXPECT_EQ(decode("TEST.P01"), 16);
  EXPECT_EQ(files("parts"), parts);
  EXPECT_EQ(files("decoded").size(), 1u);

  // The good correction appended behind it, as the job stores a second message.
  write("parts", "TEST.COR", broken + "\r\n73 de DL1XYZ\r\n" + cor);
  EXPECT_EQ(decode("TEST.P01"), 0);
  EXPECT_TRUE(files("parts").empty());
  EXPECT_EQ(read("decoded", "TEST.BIN"), data);
  EXPECT_EQ(files("decoded").size(), 1u);
}

// Damages 50 lines in each of three parts, 150 in all, so that the sender's correction spreads
// over split.cor and split.c01. The blocks are then offered under different names and orders, and
// at last with one missing.
TEST_F(SevenplusRoad, EveryCorrectionBlockAndFileBesideThePartsIsApplied) {
  const std::string data = bytes(34000, 9);
  send("SPLIT.BIN", data);
  for (int l = 2; l < 52; ++l) {
    garble("SPLIT.P01", l);
    garble("SPLIT.P02", l);
    garble("SPLIT.P03", l);
  }
  ASSERT_EQ(decode("SPLIT.P01"), 11);
  correction_for("split.err", "SPLIT.BIN", data);
  const std::string cor = read("sender", "split.cor"), c01 = read("sender", "split.c01");

  // The map is sorted, so the decode below starts from its smallest name. In the first case that
  // is split.c01: the run starts from the second block and has to find the first block and the
  // parts by itself.
  struct Case {
    const char* what;
    std::map<std::string, std::string> files;
  } cases[] = {
      {"split.cor and split.c01 as sent", {{"split.cor", cor}, {"split.c01", c01}}},
      {"both appended into one SPLIT.COR", {{"SPLIT.COR", cor + c01}}},
      {"the second block first", {{"SPLIT.COR", c01 + "\n\n" + cor}}},
  };
  auto parts = files("parts");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, text] : c.files) write("parts", name, text);
    // This option list replaces the default one. Leaving out -k keeps the parts for the next case,
    // and -y lets SPLIT.BIN be overwritten.
    EXPECT_EQ(decode(c.files.begin()->first, {"-y"}), 0);
    EXPECT_EQ(read("decoded", "SPLIT.BIN"), data);
    EXPECT_FALSE(files("decoded").count("split.err"));
    for (const auto& [name, text] : c.files) fs::remove(path("parts", name));
    EXPECT_EQ(files("parts"), parts) << "without -k nothing is deleted";
  }
  // Only the first block: lines stay missing, and the new report lists just those.
  write("parts", "SPLIT.COR", cor);
  EXPECT_EQ(decode("SPLIT.P01"), 16);
  std::string err = read("decoded", "split.err");
  EXPECT_NE(err.find("\n03\n"), std::string::npos);
  EXPECT_EQ(err.find("\n01\n"), std::string::npos);
}

TEST_F(SevenplusRoad, NoErrorReportOutlivesACompleteDecode) {
  const std::string data = bytes(9000, 3);
  send("TEST.BIN", data);
  write("decoded", "test.err", "an old report\n");
  garble("TEST.P02", 0);
  EXPECT_EQ(decode("TEST.P01"), 11);
  std::string err = read("decoded", "test.err");
  EXPECT_NE(err, "an old report\n") << "a stale report is replaced";
  write("parts", "TEST.COR", correction_for("test.err", "TEST.BIN", data));
  EXPECT_EQ(decode("TEST.P01"), 0);
  EXPECT_FALSE(files("decoded").count("test.err"));
}

// The two files share name and size but not content. A correction for the older one must neither
// be applied to the newer nor pass for an answer to it, so the run ends with 18 and still writes a
// report.
TEST_F(SevenplusRoad, ACorrectionLeftFromAnOlderFileOfTheNameDoesNotSilenceTheReport) {
  const std::string old_data = bytes(9000, 4), new_data = bytes(9000, 5);
  send("TEST.BIN", old_data, {}, std::chrono::hours(24 * 7));
  garble("TEST.P02", 0);
  ASSERT_EQ(decode("TEST.P01"), 11);
  const std::string stale = correction_for("test.err", "TEST.BIN", old_data);
  for (const auto& [f, text] : files("parts")) fs::remove(path("parts", f));
  fs::remove(path("decoded", "test.err"));

  // Next week's file of the same name and size, its parts purged in between but not the
  // correction that arrived too late for them.
  send("TEST.BIN", new_data);
  garble("TEST.P02", 0);
  write("parts", "TEST.COR", stale);
  EXPECT_EQ(decode("TEST.P01"), 18);
  ASSERT_TRUE(files("decoded").count("test.err")) << "the sender of the new file is asked";
  // Started from the correction itself, the run gives 18 again but leaves no report, and the one
  // written just before is gone too.
  EXPECT_EQ(decode("TEST.COR"), 18);
  EXPECT_FALSE(files("decoded").count("test.err")) << "asked for by name, the exit code says it";

  // Repeated to get test.err back, which the previous run removed and correction_for() is given
  // below.
  ASSERT_EQ(decode("TEST.P01"), 18);
  write("parts", "TEST.COR", stale + correction_for("test.err", "TEST.BIN", new_data));
  EXPECT_EQ(decode("TEST.P01"), 0);
  EXPECT_EQ(read("decoded", "TEST.BIN"), new_data);
}

TEST_F(SevenplusRoad, AnExistingFileIsReplacedOnlyWithY) {
  const std::string data = bytes(3000, 4);
  send("ONE.BIN", data);
  write("decoded", "ONE.BIN", "the sysop's own file");
  auto parts = files("parts");
  EXPECT_NE(decode("ONE.7PL", {"-k"}), 0);
  EXPECT_EQ(read("decoded", "ONE.BIN"), "the sysop's own file");
  EXPECT_EQ(files("parts"), parts);

  // With -y a link of that name is replaced, not written through.
  fs::remove(path("decoded", "ONE.BIN"));
  write("orig", "target", "outside");
  // create_symlink() fails if the path exists, hence the removal above. The content of the target
  // shows whether the output went through the link.
  fs::create_symlink(path("orig", "target"), path("decoded", "ONE.BIN"));
  EXPECT_EQ(decode("ONE.7PL", {"-y", "-k"}), 0);
  EXPECT_EQ(read("orig", "target"), "outside");
  EXPECT_FALSE(fs::is_symlink(path("decoded", "ONE.BIN")));
  EXPECT_EQ(read("decoded", "ONE.BIN"), data);
  EXPECT_TRUE(files("parts").empty());
}

// A directory takes the name of the output file, and the file inside keeps a plain remove from
// clearing it away. The run must end with 10 despite -y, and -k must not delete parts that were
// not decoded.
TEST_F(SevenplusRoad, AFileThatCannotBeWrittenKeepsThePartsWhateverKSays) {
  send("ONE.BIN", bytes(3000, 4));
  fs::create_directory(path("decoded", "ONE.BIN"));
  write("decoded", "ONE.BIN/inside", "x");
  auto parts = files("parts");
  EXPECT_EQ(decode("ONE.7PL", {"-y", "-k"}), 10);
  EXPECT_EQ(files("parts"), parts);
  for (const auto& e : fs::directory_iterator(dir("decoded")))
    EXPECT_EQ(e.path().filename(), "ONE.BIN") << "no new file left behind";
}

// The first run leaves out -k because the parts are still needed to build the joined file. There,
// mail text before and between the parts must be skipped.
TEST_F(SevenplusRoad, ALaterPartOrAJoinedFileDecodesTheWholeFile) {
  const std::string data = bytes(20000, 5);
  send("TEST.BIN", data);
  EXPECT_EQ(decode("TEST.P03", {"-y"}), 0);
  EXPECT_EQ(read("decoded", "TEST.BIN"), data);

  std::string joined = "From: DL1XYZ\r\n\r\n" + read("parts", "TEST.P01") + read("parts", "TEST.P02") +
                       "\r\n73\r\n" + read("parts", "TEST.P03");
  for (const auto& [f, text] : files("parts")) fs::remove(path("parts", f));
  write("parts", "test.upl", joined);
  EXPECT_EQ(decode("test.upl"), 0);
  EXPECT_EQ(read("decoded", "TEST.BIN"), data);
  EXPECT_TRUE(files("parts").empty());
}

// Parts made by hand, to say what no encoder would.
struct Forged {
  std::string name = "EVIL.TXT", long_name = "evil.txt";
  long size = 100;
  int part = 1, parts = 1, lines_per_part = 2;
  // The line count in the header follows from size, while parts and lines_per_part stay as set, so
  // a changed field can contradict the rest. With size 20000 the header states 323 lines, yet one
  // part of two lines holds at most 2 * 62 = 124 bytes.
  std::string text() const {
    sevenplus::Header h{part, parts, name, size, sevenplus::total_lines(size), lines_per_part};
    std::string t = sevenplus::format_header(h) + "\n";
    if (part == 1) t += sevenplus::format_long_name_line(long_name) + "\n";
    std::string data = bytes(static_cast<std::size_t>(size), 1);
    for (int l = 0; l * 62 < size; ++l) {
      std::string_view b = std::string_view(data).substr(static_cast<std::size_t>(l) * 62, 62);
      t += sevenplus::encode_code_line(
               std::span(reinterpret_cast<const unsigned char*>(b.data()), b.size()), l) + "\n";
    }
    return t + sevenplus::format_stop_line(sevenplus::name_stem(name), part, parts, 0x2A4320A3) + "\n";
  }
};

TEST_F(SevenplusRoad, HostileInputEndsWithAnExitCodeAndNothingOutsideTheCurrentDirectory) {
  auto forged = [](auto change) {
    Forged f;
    change(f);
    return f.text();
  };
  std::string huge_line(3 << 20, 'x');
  // Paths are cut to their last component at slashes and backslashes alike, and a long name of
  // '..' gives way to the 8.3 name. A decoded file called evil.err must survive, although a
  // complete decode removes an error report of that name.
  struct Case {
    const char* what;
    std::string part;
    int rc;
    const char* written;  // the one file decoded/ then holds
  } cases[] = {
      {"long name with a path", forged([](Forged& f) { f.long_name = "../../etc/evil.txt"; }), 0, "evil.txt"},
      {"long name with a DOS path", forged([](Forged& f) { f.long_name = "C:\\DOS\\EVIL.TXT"; }), 0, "EVIL.TXT"},
      {"long name '..'", forged([](Forged& f) { f.long_name = ".."; }), 0, "EVIL.TXT"},
      {"long name of the error report", forged([](Forged& f) { f.long_name = "evil.err"; }), 0, "evil.err"},
      {"8.3 name with a path and no long name",
       forged([](Forged& f) {
         f.name = "/ETC/X";
         f.long_name = "";
       }),
       0, "X"},
      {"empty file", "", 3, nullptr},
      {"binary bytes", bytes(5000, 2), 3, nullptr},
      {"a line of megabytes before the part", huge_line + "\n" + Forged().text(), 0, "evil.txt"},
      {"a line of megabytes as the header", " go_7+. \xB0" + huge_line + "\n", 5, nullptr},
      {"part 2 of 1", forged([](Forged& f) { f.part = 2; }), 5, nullptr},
      {"more bytes than the parts hold", forged([](Forged& f) { f.size = 20000; }), 5, nullptr},
      {"truncated in a code line", Forged().text().substr(0, 250), 11, "evil.err"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [f, text] : files("decoded")) fs::remove(path("decoded", f));
    write("parts", "evil.7pl", c.part);
    EXPECT_EQ(decode("evil.7pl", {"-y"}), c.rc);
    auto got = files("decoded");
    if (c.written) {
      EXPECT_EQ(got.size(), 1u);
      EXPECT_TRUE(got.count(c.written));
    } else {
      EXPECT_TRUE(got.empty());
    }
    EXPECT_EQ(files("orig").size(), 0u);
    EXPECT_FALSE(fs::exists(tmp_.path() + "/evil.txt"));
  }
  // Decoded beside its parts under the name of its own part: -k leaves the decoded file.
  write("parts", "evil.7pl", forged([](Forged& f) { f.long_name = "evil.7pl"; }));
  // The parts directory is the current one here, so source and output are the same path. The 100
  // bytes checked next are the default size of Forged, which tells the decoded file from the
  // longer text of the part.
  EXPECT_EQ(sevenplus("parts", {"evil.7pl", "-y", "-k"}), 0);
  EXPECT_EQ(read("parts", "evil.7pl").size(), 100u);
}

}  // namespace

namespace {

// Encode, damage some lines, decode, report, correct, decode again: the original comes
// back, for files and part sizes drawn at random (with a fixed seed).
TEST_F(SevenplusRoad, RandomFilesComeBackThroughTheCorrectionRoad) {
  std::uint64_t state = 2024;
  // Folds eight seeded bytes into a number, first byte highest, and returns 0 to n - 1. Each call
  // advances state, so adding or removing a draw changes all later ones.
  auto draw = [&](std::uint64_t n) {
    std::string b = testsupport::splitmix64_bytes(state++, 8);
    std::uint64_t v = 0;
    for (char c : b) v = v << 8 | static_cast<unsigned char>(c);
    return v % n;
  };
  int corrected = 0;
  for (int trial = 0; trial < 12; ++trial) {
    const std::size_t size = 1 + draw(trial % 3 == 0 ? 200000 : 30000);
    const int per_part = 1 + static_cast<int>(draw(trial % 4 == 0 ? 512 : 140));
    const std::size_t lines = (size + 61) / 62;
    // The part number has two hex digits in the file name, so pff, part 255, is the last.
    if ((lines + per_part - 1) / per_part > 255) continue;
    SCOPED_TRACE("trial " + std::to_string(trial) + ": " + std::to_string(size) + " bytes, -s " +
                 std::to_string(per_part));
    for (auto d : {"parts", "decoded", "sender", "orig"})
      for (const auto& [f, text] : files(d)) fs::remove(path(d, f));
    const std::string data = bytes(size, static_cast<unsigned>(trial + 100));
    send("RAND.BIN", data, {"-s", std::to_string(per_part)});

    // k damaged lines: garbled, dropped or cut short.
    auto parts = files("parts");
    std::vector<std::string> names;
    for (const auto& [f, text] : parts) names.push_back(f);
    const int k = 1 + static_cast<int>(draw(8));
    for (int i = 0; i < k; ++i) {
      const std::string& part = names[draw(names.size())];
      auto ls = corpus::lines(read("parts", part));
      // Skips the header and, in a first part, the long name line; the stop line is taken off
      // next. A first part of 10 lines leaves 10 - 2 - 1 = 7 code lines, at indexes 2 to 8.
      std::size_t first = part.ends_with("P01") || part.ends_with("7PL") ? 2 : 1;
      std::size_t code = ls.size() - first - 1;
      if (code == 0) continue;
      std::size_t at = first + draw(code);
      switch (draw(3)) {
        case 0: ls[at][3] ^= 0x40, ls[at][30] ^= 0x40, ls[at][50] ^= 0x40; break;
        // The lines behind it move up by one, so only the number encoded in each line still tells
        // where its data belongs.
        case 1: ls.erase(ls.begin() + static_cast<std::ptrdiff_t>(at)); break;
        default: ls[at].resize(40);
      }
      std::string t;
      for (const auto& l : ls) t += l + "\n";
      write("parts", part, t);
    }
    const std::string first_part = names.front();
    int rc = decode(first_part);
    ASSERT_TRUE(rc == 0 || rc == 11) << rc;
    if (rc == 11) {
      write("parts", "RAND.COR", correction_for("rand.err", "RAND.BIN", data));
      // A long correction continues in files such as rand.c01, matched by '.c' at the fourth place
      // from the end. The length test keeps that index in range, and rand.cor is left out because
      // it is already stored as RAND.COR.
      for (const auto& [f, text] : files("sender"))
        if (f.ends_with(".cor") || (f.size() > 4 && f[f.size() - 4] == '.' && f[f.size() - 3] == 'c'))
          if (f != "rand.cor") write("parts", f, text);
      ASSERT_EQ(decode(first_part), 0);
      ++corrected;
    }
    EXPECT_EQ(read("decoded", "RAND.BIN"), data);
    EXPECT_TRUE(files("parts").empty());
  }
  // Skipped trials and those without lasting damage test no correction, so a minimum is set to
  // keep the test from passing on them alone.
  EXPECT_GE(corrected, 8);
}

}  // namespace

namespace {

// The part of B.BIN stands between the two parts of A.BIN, so parts must be grouped by file. The
// capture may go only when both files are complete.
TEST_F(SevenplusRoad, ACaptureOfTwoFilesDecodesBothWithTheWorstExitCode) {
  const std::string a = bytes(12000, 21), b = bytes(3000, 22);
  send("A.BIN", a);
  send("B.BIN", b);
  const std::string capture = "From: DL1XYZ\r\n" + read("parts", "A.P01") + read("parts", "B.7PL") + "\r\n73\r\n" +
                              read("parts", "A.P02");
  for (const auto& [f, text] : files("parts")) fs::remove(path("parts", f));
  write("parts", "capture.txt", capture);
  EXPECT_EQ(decode("capture.txt"), 0);
  EXPECT_EQ(read("decoded", "A.BIN"), a);
  EXPECT_EQ(read("decoded", "B.BIN"), b);
  EXPECT_TRUE(files("parts").empty());

  // One of them damaged: the other is decoded all the same, the capture is kept.
  for (const auto& [f, text] : files("decoded")) fs::remove(path("decoded", f));
  // B.BIN has a single part, so '001 of 001' finds its header and passes over the one of A.BIN,
  // numbered 001 of 002.
  const std::size_t b_at = capture.find(" go_7+. 001 of 001"), b_end = capture.find("\r\n73\r\n");
  // garble() works on a file in the parts directory, so this part is written out, damaged, spliced
  // back into the capture and removed again.
  write("parts", "B.7PL", capture.substr(b_at, b_end - b_at));
  garble("B.7PL", 3);
  write("parts", "capture.txt", capture.substr(0, b_at) + read("parts", "B.7PL") + capture.substr(b_end));
  fs::remove(path("parts", "B.7PL"));
  EXPECT_EQ(decode("capture.txt"), 11);
  EXPECT_EQ(read("decoded", "A.BIN"), a);
  EXPECT_TRUE(files("decoded").count("b.err"));
  EXPECT_TRUE(files("parts").count("capture.txt"));
}

// ESC, BEL, tab and DEL each become an underscore in the file name and caret notation on the
// console, such as ^[ for ESC, so that a received name cannot control the terminal.
TEST_F(SevenplusRoad, ControlCharactersInANameFromTheAirAreNeitherWrittenNorShown) {
  Forged f;
  f.long_name = "evil\x1b]0;owned\x07\tname\x7f.txt";
  write("parts", "evil.7pl", f.text());
  const std::string console = tmp_.path() + "/console";
  ASSERT_EQ(program::run({SEVENPLUS_BINARY, path("parts", "evil.7pl"), "-y"}, dir("decoded"), "UTC", console), 0);
  EXPECT_TRUE(files("decoded").count("evil_]0;owned__name_.txt"));
  const std::string shown = corpus::read_file(console);
  EXPECT_NE(shown.find("evil^[]0;owned^G^Iname^?.txt"), std::string::npos) << shown;
  // Without the cast, a byte such as 0xB0 would be negative where char is signed and would count
  // as below 0x20.
  for (char ch : shown) EXPECT_FALSE((static_cast<unsigned char>(ch) < 0x20 && ch != '\n') || ch == 0x7F);
}

TEST_F(SevenplusRoad, UnusableCorrectionFilesBesideThePartsDoNotStopTheDecode) {
  const std::string data = bytes(9000, 23);
  send("TEST.BIN", data);
  write("parts", "TEST.COR", "");
  write("parts", "TEST.C01", "73 de DL1XYZ\r\n");
  fs::create_directory(path("parts", "TEST.C02"));
  // Opening a FIFO for reading normally blocks until a writer appears, so a decoder that treated
  // it as a plain file would hang here.
  ASSERT_EQ(mkfifo(path("parts", "TEST.C03").c_str(), 0600), 0);
  EXPECT_EQ(decode("TEST.P01", {"-y"}), 0);
  EXPECT_EQ(read("decoded", "TEST.BIN"), data);
}

}  // namespace

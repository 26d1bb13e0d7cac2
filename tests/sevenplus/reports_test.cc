/*
 * Checks error reports and correction files as text. Reports from the corpus must survive parsing
 * and formatting unchanged, also be readable inside a message with CRLF line ends, and be refused
 * when damaged. A large correction is then formatted to see that it is split within the size limit
 * with no entry lost.
 */
#include "sevenplus/reports.h"

#include <gtest/gtest.h>

#include "corpus.h"

namespace sevenplus {
namespace {

// The first entry is used again by index after the loop, where its exact fields are checked, so it
// must stay first.
const struct {
  const char* case_name;
  const char* file;
} kReports[] = {
    {"dmg_three_parts", "steps/04/out/decoded/test.err"},
    {"dmg_long_name", "steps/04/out/decoded/a_rather.err"},
    {"dmg_onepart", "steps/04/out/decoded/s5000.err"},
    {"cor_split_c01", "steps/04/out/decoded/split.err"},
};

TEST(SevenplusErrorReport, ReadsAndWritesTheCorpusReportsByteForByte) {
  for (const auto& c : kReports) {
    SCOPED_TRACE(c.case_name);
    std::string text = corpus::case_file(c.case_name, c.file);
    ErrorReportParse p = parse_error_report(text);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(format_error_report(p.report), text);
    std::string crlf;
    // The report is wrapped in a header line and a closing 73, as it might stand in a mail. Only
    // readability is asked for here, as the written form has plain LF.
    for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_TRUE(parse_error_report("From: DL1ABC\r\n\r\n" + crlf + "73\r\n").ok());
  }
  ErrorReport r = parse_error_report(corpus::case_file("dmg_three_parts", kReports[0].file)).report;
  EXPECT_EQ(r.name, "TEST.BIN");
  EXPECT_EQ(r.long_name, "TEST.BIN");
  EXPECT_EQ(r.lines_per_part, 138);
  EXPECT_EQ(r.size, 20000);
  EXPECT_EQ(r.stamp, 0x2A4320A3u);
  ASSERT_EQ(r.parts.size(), 3u);
  EXPECT_EQ(r.parts[1].part, 2);
  // parts[1] is the second entry of the list, here part 2; its damaged lines are 39 and 40 in
  // decimal.
  EXPECT_EQ(r.parts[1].lines, (std::vector<int>{0x27, 0x28}));
}

TEST(SevenplusErrorReport, DamageIsSeen) {
  std::string good = corpus::case_file("cor_errors", "steps/04/out/decoded/test.err");
  EXPECT_FALSE(parse_error_report(corpus::case_file("cor_errors", "steps/21/in/sender/test.err")).crc_ok);
  EXPECT_FALSE(parse_error_report(good.substr(0, good.size() / 2)).ok());
  EXPECT_FALSE(parse_error_report("").found);
  // G is no hex digit, so the line list cannot be read. The report must contain FFF: otherwise
  // find() gives npos and replace() throws.
  std::string bad_line = good;
  bad_line.replace(bad_line.find("FFF"), 3, "FFG");
  EXPECT_FALSE(parse_error_report(bad_line).ok());
}

TEST(SevenplusCorrection, SplitsBeyondTheFileLimit) {
  Correction c{"BIG.COR", "BIG.BIN", 600000, 0x1FF, 0x2A4320A3u, {}};
  for (int part = 1; part <= 3; ++part)
    for (int line = 0; line < 100; ++line) c.lines.push_back({part, line, std::string(69, '!')});
  auto files = format_correction_files(c);
  // 300 entries at about 128 a file fill two files and leave some 44 for a third.
  ASSERT_EQ(files.size(), 3u);  // about 128 lines a file
  std::size_t entries = 0;
  for (const auto& f : files) {
    EXPECT_LE(f.size(), kCorrectionFileLimit);
    EXPECT_EQ(f.rfind(" go_text. BIG.COR\n7PLUS correction: BIG.BIN 600000 1FF [2A4320A3]\n", 0), 0u);
    // The first search finds the first entry, and later ones need a newline before " L", so each
    // entry counts once. Together with the total of 300 this shows that splitting drops and
    // repeats nothing.
    for (auto at = f.find(" L"); at != std::string::npos; at = f.find("\n L", at + 1)) ++entries;
  }
  EXPECT_EQ(entries, 300u);
}

}  // namespace
}  // namespace sevenplus

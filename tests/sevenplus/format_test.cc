/*
 * Checks the building blocks of the part format one by one: the digit alphabet, code lines, the
 * header, long name and stop lines, and the file names and time stamps they carry. Formatting is
 * compared with lines from stored corpus files, and the same lines are then parsed back, so both
 * directions are tied to the same reference. Damaged copies of good lines show which check notices
 * which kind of change. The tests share only the constant table of corpus parts, so their order
 * does not matter.
 */
#include "sevenplus/format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>

#include "sevenplus/names.h"
#include "corpus.h"

namespace sevenplus {
namespace {

struct CorpusPart {
  const char* case_name;
  const char* file;
  int part;
  int first_code_line;   // index of the first code line in the file
  std::size_t first_byte;  // offset of its data in the original
};

// A first part has a header and a long name line before its code lines, a later part only a
// header. The second part here starts after 138 lines of 62 bytes, at offset 8556.
const CorpusPart kParts[] = {
    {"size_0000063", "steps/01/out/orig/s63.7pl", 1, 2, 0},
    {"name_long_two_parts", "steps/01/out/orig/a_rather.p01", 1, 2, 0},
    {"name_long_two_parts", "steps/01/out/orig/a_rather.p02", 2, 1, 138 * 62},
};

// The digits run from 0x21 to 0xFC without 0x2A, 0x7F, 0x91 and 0x93: 220 codes less 4 make 216.
// The round trip and the set together rule out duplicates.
TEST(SevenplusAlphabet, HoldsTheTwoHundredSixteenDigitsInOrder) {
  std::set<unsigned char> seen;
  for (int v = 0; v < kDigitCount; ++v) {
    unsigned char c = digit_char(v);
    EXPECT_EQ(digit_value(c), v);
    seen.insert(c);
  }
  EXPECT_EQ(seen.size(), 216u);
  EXPECT_EQ(digit_char(0), 0x21);
  EXPECT_EQ(digit_char(8), 0x29);
  EXPECT_EQ(digit_char(9), 0x2B);
  EXPECT_EQ(digit_char(215), 0xFC);
  for (unsigned char c : {0x00, 0x0A, 0x0D, 0x1A, 0x20, 0x2A, 0x7F, 0x91, 0x93, 0xFD, 0xFF})
    EXPECT_EQ(digit_value(c), -1) << int(c);
}

TEST(SevenplusCodeLine, EncodesAndDecodesTheCorpusLines) {
  for (const auto& p : kParts) {
    SCOPED_TRACE(std::string(p.case_name) + "/" + p.file);
    auto m = corpus::manifest(p.case_name);
    std::string orig = corpus::original(m);
    auto ls = corpus::lines(corpus::case_file(p.case_name, p.file));
    for (std::size_t i = p.first_code_line; i + 1 < ls.size(); ++i) {
      int n = static_cast<int>(i) - p.first_code_line;
      std::size_t off = p.first_byte + static_cast<std::size_t>(n) * kLineBytes;
      std::string_view bytes = std::string_view(orig).substr(off, kLineBytes);
      std::span<const unsigned char> span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
      ASSERT_EQ(encode_code_line(span, n), ls[i]) << "line " << n;
      CodeLine d = decode_code_line(ls[i]);
      ASSERT_TRUE(d.ok()) << "line " << n;
      EXPECT_EQ(d.line_in_part, n);
      // The last line can stand for fewer than 62 bytes, a single one for the file of 63, so only
      // that many are compared.
      EXPECT_EQ(std::string(d.data.begin(), d.data.begin() + bytes.size()), bytes);
    }
  }
}

// The data check covers the data and the line number with its CRC, and the line check covers these
// too. Changing the final check character therefore fails only the line check, while a short line
// is rejected before either can pass.
TEST(SevenplusCodeLine, DecodeReportsEachBrokenCheck) {
  auto ls = corpus::lines(corpus::case_file("name_long_two_parts", "steps/01/out/orig/a_rather.p02"));
  const std::string good = ls[5];
  struct Case {
    const char* what;
    std::size_t col;  // 1-based column changed, 0 for a line cut short
    bool well_formed, data_check, line_check;
  } cases[] = {
      {"data character", 21, true, false, false},
      {"line number / CRC character", 65, true, false, false},
      {"final check character", 68, true, true, false},
      {"line cut short", 0, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = good;
    if (c.col == 0) {
      bad.resize(40);
    } else {
      // Moves to the next digit, wrapping from 215 to 0, so the character stays in the alphabet
      // and only the checks can fail.
      int v = digit_value(static_cast<unsigned char>(bad[c.col - 1]));
      bad[c.col - 1] = static_cast<char>(digit_char((v + 1) % kDigitCount));
    }
    CodeLine d = decode_code_line(bad);
    EXPECT_EQ(d.well_formed, c.well_formed);
    EXPECT_EQ(d.data_check, c.data_check);
    EXPECT_EQ(d.line_check, c.line_check);
    EXPECT_FALSE(d.ok());
  }
  std::string blank = good;
  blank[10] = ' ';
  EXPECT_FALSE(decode_code_line(blank).well_formed);
  // A 4-digit group at or above 2^31 holds no 31-bit value.
  std::string big = good;
  // Four digits of 215 give 216^4 - 1 = 2176782335, which is above 2^31 - 1 = 2147483647.
  for (int i = 0; i < 4; ++i) big[i] = static_cast<char>(digit_char(215));
  EXPECT_FALSE(decode_code_line(big).well_formed);
}

TEST(SevenplusFramedLines, HeaderLongNameAndStopLinesOfTheCorpus) {
  auto p1 = corpus::lines(corpus::case_file("name_long_two_parts", "steps/01/out/orig/a_rather.p01"));
  auto p2 = corpus::lines(corpus::case_file("name_long_two_parts", "steps/01/out/orig/a_rather.p02"));
  auto one = corpus::lines(corpus::case_file("size_0000063", "steps/01/out/orig/s63.7pl"));

  // The 12000 bytes fill 194 lines, so the second part holds 194 - 138 = 56 of them, while
  // lines_per_part stays 138 in both headers.
  struct Case {
    const std::string& line;
    Header h;
  } headers[] = {
      {p1.front(), {1, 2, "A_RATHER.GZ", 12000, 138, 138}},
      {p2.front(), {2, 2, "A_RATHER.GZ", 12000, 56, 138}},
      {one.front(), {1, 1, "S63.BIN", 63, 2, 2}},
  };
  for (const auto& c : headers) {
    SCOPED_TRACE(c.h.name + " part " + std::to_string(c.h.part));
    EXPECT_EQ(format_header(c.h), c.line);
    HeaderParse r = parse_header(c.line);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.h.part, c.h.part);
    EXPECT_EQ(r.h.parts, c.h.parts);
    EXPECT_EQ(r.h.name, c.h.name);
    EXPECT_EQ(r.h.size, c.h.size);
    EXPECT_EQ(r.h.lines_in_part, c.h.lines_in_part);
    EXPECT_EQ(r.h.lines_per_part, c.h.lines_per_part);
  }

  EXPECT_EQ(format_long_name_line("a_rather_long_file_name.tar.gz"), p1[1]);
  EXPECT_EQ(parse_long_name_line(p1[1]), "a_rather_long_file_name.tar.gz");
  EXPECT_EQ(format_long_name_line("S63.BIN"), one[1]);
  EXPECT_FALSE(parse_long_name_line(p1[2]).has_value());

  EXPECT_EQ(format_stop_line("A_RATHER", 1, 2, 0x2A4320A3), p1.back());
  EXPECT_EQ(format_stop_line("A_RATHER", 2, 2, 0x2A4320A3), p2.back());
  EXPECT_EQ(format_stop_line("S63", 1, 1, 0x2A4320A3), one.back());
  auto stop = parse_stop_line(p2.back());
  ASSERT_TRUE(stop.has_value());
  EXPECT_TRUE(stop->checks_ok);
  EXPECT_EQ(stop->label, "A_RATHER.P02/02");
  EXPECT_TRUE(stop->has_stamp);
  EXPECT_EQ(stop->stamp, 0x2A4320A3u);
  EXPECT_FALSE(parse_stop_line(p2.front()).has_value());
}

// A changed name still parses and only fails the checks, whereas a letter in the part number
// breaks the fields themselves. A damaged stop line is still recognised as one, with checks_ok
// false.
TEST(SevenplusFramedLines, DamageIsSeenInFieldsAndChecks) {
  auto p1 = corpus::lines(corpus::case_file("name_long_two_parts", "steps/01/out/orig/a_rather.p01"));
  std::string h = p1.front();
  std::string name_changed = h;
  name_changed[21] = 'X';
  HeaderParse r = parse_header(name_changed);
  EXPECT_TRUE(r.is_header);
  EXPECT_TRUE(r.fields_ok);
  EXPECT_FALSE(r.checks_ok);
  std::string indented = " " + h;
  EXPECT_FALSE(parse_header(indented).is_header);
  std::string number_broken = h;
  number_broken[9] = 'x';
  EXPECT_FALSE(parse_header(number_broken).fields_ok);
  EXPECT_FALSE(parse_header(h.substr(0, 30)).ok());

  std::string stop = p1.back();
  stop[12] = 'Q';
  auto s = parse_stop_line(stop);
  ASSERT_TRUE(s.has_value());
  EXPECT_FALSE(s->checks_ok);
}

// The extension is taken after the last dot and cut to three characters, the stem to eight, with
// spaces and inner dots turned into underscores. Part numbers in file names are hex, so part 10 of
// 17 ends in p0a.
TEST(SevenplusNames, EightThreeNamesAndPartNames) {
  struct Case {
    const char* file;
    const char* dos;
  } cases[] = {
      {"a_rather_long_file_name.tar.gz", "A_RATHER.GZ"},
      {"my file.v1.txt", "MY_FILE_.TXT"},
      {"README", "README"},
      {"lower.txt", "LOWER.TXT"},
      {"TEST.BIN", "TEST.BIN"},
      {"page.html", "PAGE.HTM"},
      {"trailing.", "TRAILING"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(dos_name(c.file), c.dos);
  }
  EXPECT_EQ(name_stem("A_RATHER.GZ"), "A_RATHER");
  EXPECT_EQ(name_stem("README"), "README");
  EXPECT_EQ(part_file_name("S63", 1, 1), "s63.7pl");
  EXPECT_EQ(part_file_name("MANY", 10, 17), "many.p0a");
  EXPECT_EQ(part_file_name("MAX", 255, 255), "max.pff");
  EXPECT_EQ(upper_name("test", "err"), "TEST.ERR");
}

// The upper half packs year - 1980, month and day, the lower half hour, minute and seconds / 2:
// 04:05:06 gives 4 << 11 | 5 << 5 | 3 = 0x20A3. The even second lets the time survive the round
// trip.
TEST(SevenplusNames, StampIsDosPackedLocalTime) {
  const char* old = std::getenv("TZ");
  // Copied because setenv() may invalidate the pointer from getenv(). The end of the test restores
  // the zone, or unsets it if there was none.
  std::string saved = old ? old : "";
  setenv("TZ", "UTC", 1);
  tzset();
  std::time_t t = 981173106;  // 2001-02-03 04:05:06 UTC
  EXPECT_EQ(dos_stamp(t), 0x2A4320A3u);
  EXPECT_EQ(stamp_time(0x2A4320A3u), t);
  EXPECT_EQ(stamp_text(0x2A4320A3u), "[2A4320A3]");
  setenv("TZ", "CET-1", 1);
  tzset();
  EXPECT_EQ(dos_stamp(t), 0x2A4328A3u);  // 05:05:06 local
  // An all-zero stamp has month 0 and day 0, which is no date.
  EXPECT_EQ(stamp_time(0x00000000u), -1);
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace sevenplus

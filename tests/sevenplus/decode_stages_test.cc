// The decoder's stages, each tried on values alone: names of a directory, texts of parts
// and correction files, an assembled file.
#include "sevenplus/decode_stages.h"

#include <gtest/gtest.h>

#include <optional>

#include "corpus.h"
#include "sevenplus/encoder.h"
#include "sevenplus/failure.h"
#include "sevenplus/format.h"
#include "sevenplus/reports.h"

namespace {

using namespace sevenplus;

// Shared by the encoded parts, the corrections and the expected report, so they count as one file;
// the case of another stamp uses this value plus one.
constexpr std::uint32_t kStamp = 0x2A4320A3;

// The part files of `size` random bytes as the encoder writes them, in part order.
std::vector<std::string> parts_of(std::size_t size, const std::string& name = "TEST.BIN", int per_part = 0) {
  // The bytes come from seed 3, which correction_of and the final comparisons use again, so the
  // seeds must be changed together. With per_part left at 0, the tests rely on 20000 bytes coming
  // out as three parts.
  EncodeOptions o;
  o.lines_per_part = per_part;
  std::vector<std::string> out;
  const std::string data = testsupport::splitmix64_bytes(3, size);
  for (auto& f : encode(data, name, kStamp, o).parts_files) out.push_back(f.text);
  return out;
}

// Reads `text` as one part file; the exit code of the Failure it ends in, or 0.
int assemble_text(const std::string& text, std::optional<Assembly>& file, int expected = 0) {
  // `file` carries the assembly from call to call: the tests pass the same optional for successive
  // parts of one file and an empty one to start afresh. An exception other than Failure is not
  // caught and fails the test.
  LineReader in(text.data(), text.size());
  try {
    assemble(in, "p", expected, file);
  } catch (const Failure& f) {
    return f.code();
  }
  return 0;
}

// Cols 68-69 made to fit the first 67 again, so only what was changed there is wrong.
void refit_last_check(std::string& line) {
  // The check runs backwards over columns 67 to 1, which is why the last two characters are
  // skipped and the rest reversed. Its low 15 bits are stored as two digits, the remainder in
  // column 68 and the quotient in column 69. The line must be exactly 69 characters, or the wrong
  // ones are skipped.
  std::string reversed(line.rbegin() + 2, line.rend());
  unsigned crc = crc16(reversed) & 0x7FFF;
  line[67] = static_cast<char>(digit_char(static_cast<int>(crc % kDigitCount)));
  line[68] = static_cast<char>(digit_char(static_cast<int>(crc / kDigitCount)));
}

std::string lines_joined(const std::vector<std::string>& ls) {
  std::string t;
  for (const auto& l : ls) t += l + "\n";
  return t;
}

TEST(SevenplusFindInputs, TheFileReadFirst) {
  struct Case {
    const char* what;
    std::string arg;
    std::vector<std::string> names;
    std::string start;  // "" when it fails with exit code 2
    int part;
  } cases[] = {
      {"the first part", "in/TEST.P01", {"TEST.P01", "TEST.P02"}, "in/TEST.P01", 1},
      {"a later part: the first beside it", "in/TEST.P02", {"test.p01", "TEST.P02"}, "in/test.p01", 1},
      {"a later part, the first lost", "in/TEST.P02", {"TEST.P02", "TEST.P03"}, "in/TEST.P02", 2},
      {"a correction: the first part", "in/TEST.COR", {"TEST.COR", "TEST.P01", "TEST.P03"}, "in/TEST.P01", 1},
      {"a correction, the first part lost", "in/TEST.C01", {"TEST.C01", "TEST.P03", "TEST.P02"}, "in/TEST.P02", 2},
      {"a correction and no part", "in/TEST.COR", {"TEST.COR"}, "", 0},
      {"a correction not there", "in/TEST.COR", {"TEST.P01"}, "", 0},
      {"a part not there", "in/TEST.P02", {"TEST.P01"}, "", 0},
      {"a part in another letter case is another file", "in/test.p01", {"TEST.P01"}, "", 0},
      {"a joined file", "in/test.upl", {"test.upl", "TEST.P01"}, "in/test.upl", 0},
      {"a single part", "in/ONE.7PL", {"ONE.7PL"}, "in/ONE.7PL", 1},
  };
  // Names beside the argument match in either letter case, so TEST.P02 finds test.p01, but the
  // argument itself must be listed exactly as given. When the first part is lost, the lowest one
  // present is taken whatever the listing order: P03 before P02 still starts at 2. A joined file
  // gives part 0, as its name carries no number.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Listing dir("in", c.names);
    if (c.start.empty()) {
      try {
        find_start(argument(c.arg), dir);
        ADD_FAILURE() << "no failure";
      } catch (const Failure& f) {
        EXPECT_EQ(f.code(), kExitNotFound);
      }
      continue;
    }
    Start s = find_start(argument(c.arg), dir);
    EXPECT_EQ(s.path, c.start);
    EXPECT_EQ(s.part, c.part);
  }
}

TEST(SevenplusFindInputs, PartsAndEveryCorrectionFileName) {
  Listing dir("in", {"T.COR", "t.c01", "T.C0A", "t.cff", "T.C00", "T.ERR", "T.P01", "x.p02", "OTHER.COR"});
  FileIdentity id{"X.BIN", 20000, 3, 138};
  // The argument's own stem comes first and the stem of the name in the identity second. That is
  // how part 2 is found as x.p02 although the argument is T.P01.
  auto stems = stems_of(argument("in/T.P01"), id);
  EXPECT_EQ(stems, (std::vector<std::string>{"T", "X"}));
  EXPECT_EQ(find_part(stems, dir, 1, 3), "in/T.P01");
  EXPECT_EQ(find_part(stems, dir, 2, 3), "in/x.p02") << "under the 8.3 name's stem";
  // A lost part is an empty string here, not a failure.
  EXPECT_EQ(find_part(stems, dir, 3, 3), "");
  // The suffix is COR or a two-digit hex number from 01 to ff in either case, so C0A and cff count
  // while C00, ERR and the foreign stem OTHER do not. COR leads and the numbers follow in
  // ascending order.
  EXPECT_EQ(find_corrections(stems, dir, argument("in/T.P01")),
            (std::vector<std::string>{"in/T.COR", "in/t.c01", "in/T.C0A", "in/t.cff"}));
  EXPECT_EQ(find_corrections(stems, dir, argument("in/T.C0A")),
            (std::vector<std::string>{"in/T.C0A", "in/T.COR", "in/t.c01", "in/t.cff"}))
      << "the argument first, once";
}

TEST(SevenplusAssembleParts, FaultsEndInTheirExitCodes) {
  const auto parts = parts_of(20000);
  std::string stripped = parts[0];
  for (auto& ch : stripped) ch = static_cast<char>(ch & 0x7F);
  auto header_col67 = corpus::lines(parts[1]);
  // Moves the digit in column 67 of the header on by one, wrapping at kDigitCount so that it stays
  // a valid digit. The last two columns are then made to fit, so the line's own check passes and
  // only the header's separate check can object.
  header_col67[0][66] = static_cast<char>(digit_char((digit_value(static_cast<unsigned char>(header_col67[0][66])) + 1) % kDigitCount));
  refit_last_check(header_col67[0]);
  struct Case {
    const char* what;
    std::string text;
    int expected, rc;
  } cases[] = {
      {"a sound part", parts[0], 1, 0},
      {"another part than the name says", parts[1], 1, kExitWrongPart},
      {"no header line", "just a message\n", 0, kExitNoStartLine},
      {"nothing at all", "", 0, kExitNoStartLine},
      {"eighth bit stripped", stripped, 1, kExitEighthBitStripped},
      {"the frame check of column 67 alone", lines_joined(header_col67), 2, kExitHeaderCorrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Empty for each case, so a part is judged as the first one read and not against an earlier
    // assembly.
    std::optional<Assembly> file;
    EXPECT_EQ(assemble_text(c.text, file, c.expected), c.rc);
  }
}

TEST(SevenplusAssembleParts, LinesOneCharacterShortOrLongAreMendedInADecode) {
  const auto parts = parts_of(20000);
  auto p2 = corpus::lines(parts[1]);
  p2[3].erase(10, 1);          // one character lost
  p2[7].insert(30, 1, 'x');    // one added
  p2[9].erase(68, 1);          // the last check character lost
  std::optional<Assembly> file;
  ASSERT_EQ(assemble_text(parts[0], file, 1), 0);
  ASSERT_EQ(assemble_text(lines_joined(p2), file, 2), 0);
  ASSERT_EQ(assemble_text(parts[2], file, 3), 0);
  EXPECT_TRUE(file->complete());
  EXPECT_EQ(file->mended, 3);
  // The count alone would also be met by lines mended wrongly; only the comparison with the
  // original bytes shows that the right character was restored.
  EXPECT_EQ(std::string(file->bytes()), testsupport::splitmix64_bytes(3, 20000));
}

TEST(SevenplusAssembleParts, EachOfTheFourteenCheckBitsIsCaughtOnItsOwn) {
  const std::string good = corpus::lines(parts_of(20000)[1])[5];
  std::string refit = good;
  refit_last_check(refit);
  // Refitting an untouched line must change nothing. This proves the helper agrees with the
  // encoder before the damaged lines below depend on it.
  ASSERT_EQ(refit, good);
  auto digit = [&](const std::string& l, int col) { return digit_value(static_cast<unsigned char>(l[col - 1])); };
  // Columns 65 to 67 hold one number in base kDigitCount, lowest digit first. The loop flips a
  // single bit of it, 1 for bit 0 up to 8192 for bit 13, and writes the digits back in the same
  // order.
  const int value = digit(good, 65) + kDigitCount * (digit(good, 66) + kDigitCount * digit(good, 67));
  for (int bit = 0; bit < 14; ++bit) {
    SCOPED_TRACE("bit " + std::to_string(bit));
    int v = value ^ (1 << bit);
    std::string bad = good;
    for (int col = 65; col <= 67; ++col, v /= kDigitCount) bad[col - 1] = static_cast<char>(digit_char(v % kDigitCount));
    // With the last check fitting again, line_check passes and data_check has to find the flipped
    // bit by itself; ok() must not be satisfied by one of the two.
    refit_last_check(bad);
    CodeLine d = decode_code_line(bad);
    EXPECT_TRUE(d.line_check);
    EXPECT_FALSE(d.data_check);
    EXPECT_FALSE(d.ok());
  }
}

// A file of three parts with part 2 never received, part 3 with line 5 damaged.
Assembly partly_received() {
  const auto parts = parts_of(20000);
  std::optional<Assembly> file;
  assemble_text(parts[0], file, 1);
  auto p3 = corpus::lines(parts[2]);
  p3[6][5] = p3[6][20] = p3[6][40] = '!';
  assemble_text(lines_joined(p3), file, 3);
  return *file;
}

Correction correction_of(const std::vector<std::pair<int, int>>& lines, std::uint32_t stamp = kStamp) {
  const std::string data = testsupport::splitmix64_bytes(3, 20000);
  Correction c{"TEST.COR", "TEST.BIN", 20000, 138, stamp, {}};
  for (auto [part, line] : lines) {
    std::size_t off = static_cast<std::size_t>((part - 1) * 138 + line) * 62;
    std::size_t n = std::min<std::size_t>(62, off < data.size() ? data.size() - off : 62);
    std::string chunk = off < data.size() ? data.substr(off, n) : std::string(62, '\0');
    c.lines.push_back({part, line,
                       encode_code_line(std::span(reinterpret_cast<const unsigned char*>(chunk.data()), chunk.size()), line)});
  }
  return c;
}

Corrections apply_text(const std::string& text, Assembly& file) {
  // The counts start at zero for each text, while the lines accepted build up in `file`.
  Corrections c;
  LineReader in(text.data(), text.size());
  apply_corrections(in, "c", file, c);
  return c;
}

TEST(SevenplusApplyCorrections, SoundLinesOfThisFileOnly) {
  std::vector<std::pair<int, int>> part2;
  for (int l = 0; l < 138; ++l) part2.emplace_back(2, l);
  auto all = part2;
  // Together with the 138 lines of part 2 this is exactly what partly_received lacks, so applying
  // them all must complete the file.
  all.emplace_back(3, 5);
  const std::string whole = format_correction_files(correction_of(all))[0];

  struct Case {
    const char* what;
    std::string text;
    int lines, blocks, unusable, other_stamp;
  } cases[] = {
      {"a line beyond the part's end is refused", format_correction_files(correction_of({{3, 47}, {3, 5}}))[0], 1,
       1, 0, 0},
      {"another stamp", format_correction_files(correction_of({{3, 5}}, 0x2A4320A4))[0], 0, 1, 0, 1},
      {"an empty file", "", 0, 0, 1, 0},
      {"garbage", "73 de DL1XYZ\n\x01\x02\x03", 0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Built again for each case, because an accepted line changes the assembly.
    Assembly file = partly_received();
    Corrections got = apply_text(c.text, file);
    EXPECT_EQ(got.lines, c.lines);
    EXPECT_EQ(got.blocks, c.blocks);
    EXPECT_EQ(got.unusable.size(), static_cast<std::size_t>(c.unusable));
    EXPECT_EQ(got.other_stamp, c.other_stamp);
  }
  // A whole lost part comes in as any other lines, split over several files or not.
  Assembly file = partly_received();
  for (const auto& t : format_correction_files(correction_of(all))) apply_text(t, file);
  EXPECT_TRUE(file.complete());
  EXPECT_EQ(std::string(file.bytes()), testsupport::splitmix64_bytes(3, 20000));
  EXPECT_FALSE(whole.empty());
}

// Makes only the counts, with no correction text behind them, so the decision can be tried apart
// from the parsing.
Corrections blocks(int n, int other_stamp) {
  Corrections c;
  c.blocks = n;
  c.other_stamp = other_stamp;
  return c;
}

TEST(SevenplusDecideOutcome, ExitCodeReportAndName) {
  using R = Outcome::Report;
  struct Case {
    const char* what;
    bool complete, ask, by_correction;
    Corrections cor;
    int rc;
    R report;
    std::size_t listed_parts;
  } cases[] = {
      {"part 2 lost, not asked for", false, false, false, {}, kExitNotFound, R::Leave, 0},
      {"part 2 lost, asked for", false, true, false, {}, kExitIncomplete, R::Write, 2},
      {"a correction left lines missing", false, true, false, blocks(1, 0), kExitCorrectionNotUsable, R::Write, 2},
      {"a correction of another stamp", false, true, false, blocks(1, 1), kExitStampDiffers,
       R::Write, 2},
      {"asked for by that correction", false, true, true, blocks(1, 1), kExitStampDiffers,
       R::Remove, 0},
      {"complete", true, false, false, {}, kExitOk, R::Remove, 0},
  };
  // An existing report is left alone when none was asked for, written when one was, and removed
  // once the file is complete or the request came by the correction itself. A differing stamp
  // outranks the code for an unusable correction: one block of one with another stamp gives
  // kExitStampDiffers, one block with none gives kExitCorrectionNotUsable.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Assembly file = partly_received();
    if (c.complete) {
      const auto parts = parts_of(20000);
      std::optional<Assembly> whole;
      for (int p = 0; p < 3; ++p) assemble_text(parts[static_cast<std::size_t>(p)], whole, p + 1);
      file = *whole;
    }
    // The lost parts are passed as a list beside the assembly. The stem "Test" has to come out in
    // lower case, as test.err.
    Outcome o = decide(file, c.complete ? std::vector<int>{} : std::vector<int>{2}, c.cor, {c.ask, c.by_correction, "Test"});
    EXPECT_EQ(o.rc, c.rc);
    EXPECT_EQ(o.report, c.report);
    EXPECT_EQ(o.report_file, "test.err");
    EXPECT_EQ(o.err.parts.size(), c.listed_parts);
    // Part 2, never received, is listed with all of its 138 lines, and part 3 with the damaged
    // line alone, in part order.
    if (c.listed_parts) {
      EXPECT_EQ(o.err.parts[0].part, 2);
      EXPECT_EQ(o.err.parts[0].lines.size(), 138u);
      EXPECT_EQ(o.err.parts[1].lines, std::vector<int>{5});
      EXPECT_EQ(o.err.name, "TEST.BIN");
      EXPECT_EQ(o.err.long_name, "TEST.BIN");
      EXPECT_EQ(o.err.stamp, kStamp);
    }
    // An incomplete file gets no output name.
    EXPECT_EQ(o.output, c.complete ? "TEST.BIN" : "");
  }
}

TEST(SevenplusDecideOutcome, NamesFromTheAirAreMadeSafeAndShownSafely) {
  struct Case {
    std::string long_name, dos_name, output, shown;  // shown: "" when no note is due
  } cases[] = {
      {"evil\x1b[2Jname.txt", "EVIL.TXT", "evil_[2Jname.txt", "evil^[[2Jname.txt"},
      {"bell\a\ttab\x7f.txt", "BELL.TXT", "bell__tab_.txt", "bell^G^Itab^?.txt"},
      {"", "/ETC/X", "X", "/ETC/X"},
      {"../../etc/evil.txt", "EVIL.TXT", "evil.txt", "../../etc/evil.txt"},
      {"plain.txt", "PLAIN.TXT", "plain.txt", ""},
  };
  // The output name keeps only what follows the last slash, turns control characters into "_" and
  // falls back on the 8.3 name when the long one is empty. The note shows the name as it came,
  // with control characters in caret form: byte 7 is ^G because 7 + 64 is the code of G, and byte
  // 27 is ^[, so the first row shows two brackets. Dropping a path is reason enough for a note.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    auto parts = parts_of(100, "x.bin");
    std::optional<Assembly> file;
    ASSERT_EQ(assemble_text(parts[0], file, 1), 0);
    file->long_name = c.long_name;
    // 100 bytes fill one line of 62 and 38 bytes of a second, hence one part of two lines.
    Assembly f(FileIdentity{c.dos_name, 100, 1, 2});
    // The same lines under another identity: only the names matter here.
    for (int l = 0; l < 2; ++l) {
      // In the first part the code lines start at index 2, one later than in the parts after it.
      CodeLine line = decode_code_line(corpus::lines(parts[0])[static_cast<std::size_t>(l + 2)]);
      f.put(1, line);
    }
    f.long_name = c.long_name;
    Outcome o = decide(f, {}, {}, {false, false, "x"});
    EXPECT_EQ(o.output, c.output);
    bool noted = false;
    for (const auto& n : o.notes) {
      // No note may hold a raw control byte, whichever name it quotes, since it could act on the
      // terminal that shows it.
      for (char ch : n) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) << n;
      if (n.find("'" + c.shown + "'") != std::string::npos) noted = true;
    }
    // Works both ways: a changed name must be quoted in a note, and plain.txt, which is used as it
    // came, must not raise one.
    EXPECT_EQ(noted, !c.shown.empty());
  }
}

}  // namespace

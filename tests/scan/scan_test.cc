/*
 * Checks how the scan reads the BBS's message directory and recognises 7PLUS lines in messages. A
 * directory file has one of two record lengths, which must be chosen before its records can be
 * decoded; a message number then gives the name of the message file. In the text, marker lines
 * yield the names and part numbers for the files to write. Those rules go by fixed columns, and
 * MarkerLine must reach the same results when it is fed a line piece by piece.
 */
#include <gtest/gtest.h>

#include "scan/extraction.h"
#include "scan/message_directory.h"
#include "support/dirmes_record.h"
#include "support/errors.h"
#include "support/temp_dir.h"

namespace tarvo {
namespace {

using testing::error_of;

// The number's text is laid from the right over "M_000000". Seven digits cover the underscore and
// eight the M as well. A minus sign counts as a digit, so -5 gives M_0000-5.
TEST(MessageDirectory, FileNames) {
  struct Case {
    int32_t number;
    const char* name;
  } cases[] = {{805, "M_000805.MES"},   {1, "M_000001.MES"},     {123456, "M_123456.MES"},
               {1234567, "M1234567.MES"}, {12345678, "12345678.MES"}, {0, "M_000000.MES"},
               {999999, "M_999999.MES"},  {1000000, "M1000000.MES"},  {-5, "M_0000-5.MES"},
               {-1234567, "-1234567.MES"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(message_file_name(c.number), c.name);
  }
  // Nine digits do not fit the eight places of a DOS name: error 5, not a shortened name that
  // could belong to another message.
  EXPECT_EQ(error_of([] { message_file_name(100000000); }), 5);
}

// Filled with 'x' where the BBS leaves NULs: the job must not need them.
std::string record(const RecordLayout& layout, char kind, int64_t number, const std::string& sender) {
  return testing::encode_dirmes(layout.length, {kind, number, sender}, 'x');
}

// Each check runs on both record lengths, since the fields must decode alike in either. A sender
// ends at its NUL, and a field without one gives an empty call, not a cut one.
TEST(MessageDirectory, RecordFieldsInBothLayouts) {
  for (const RecordLayout& layout : {kLayout194, kLayout222}) {
    SCOPED_TRACE(layout.length);
    DirRecord r = decode_record(record(layout, 'P', 805, std::string("QQ1AB\0zz", 8)), layout);
    EXPECT_EQ(r.kind, 'P');
    EXPECT_EQ(r.number, 805);
    EXPECT_EQ(r.sender, "QQ1AB") << "left-overs after the NUL do not count";
    EXPECT_EQ(decode_record(record(layout, 'B', -5, "ABCDEFG"), layout).sender, "")
        << "no NUL in the field: empty call";
    EXPECT_EQ(decode_record(record(layout, 'B', -5, std::string("\0", 1)), layout).number, -5);
  }
  // One more than 32 bits can hold. The number must be refused with error 6; cut to its low half
  // it would be message 0.
  EXPECT_EQ(error_of([] { decode_record(record(kLayout222, 'P', 1LL << 32, ""), kLayout222); }), 6);
}

TEST(MessageDirectory, TheRealBbsFileIsTheWideLayout) {
  std::string real = testing::read_bytes(TARVO_TEST_DATA "/fbb/dirmes.sys");
  // Gives the byte at an offset, or 0 past the end, so the layout choice may ask for any offset
  // from 0 on. The cast keeps bytes above 127 from turning negative.
  auto kind_at = [&](int64_t at) {
    return at < static_cast<int64_t>(real.size()) ? static_cast<unsigned char>(real[at]) : 0;
  };
  RecordLayout layout = choose_layout(static_cast<int64_t>(real.size()), std::nullopt, kind_at);
  EXPECT_EQ(layout.length, 222);
  std::vector<int32_t> numbers;
  std::vector<std::string> senders;
  // Goes on only while a full record of 222 bytes is left, so an incomplete one at the end would
  // not be decoded.
  for (size_t at = 0; at + 222 <= real.size(); at += 222) {
    DirRecord r = decode_record(real.substr(at, 222), layout);
    numbers.push_back(r.number);
    senders.push_back(r.sender);
  }
  EXPECT_EQ(numbers, (std::vector<int32_t>{107, 101, 102, 103, 104, 105, 106, 107}));
  EXPECT_EQ(senders[1], "N1ABC");
  EXPECT_EQ(senders[2], "N0BBS");
}

// The size decides where only one length divides it: 444 bytes are two records of 222 but no whole
// number of 194. An empty file counts as 194. A forced length wins even against the size, as with
// 222 bytes read as 194.
TEST(MessageDirectory, LayoutRule) {
  auto file = [](const std::vector<std::string>& records) {
    std::string all;
    for (const auto& r : records) all += r;
    return all;
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> forced;
    int length;
  } cases[] = {
      {"empty", "", std::nullopt, 194},
      {"194 only", file({record(kLayout194, 'P', 1, "A"), record(kLayout194, 'B', 2, "A")}),
       std::nullopt, 194},
      {"222 only", file({record(kLayout222, 0, 2, "A"), record(kLayout222, 'P', 1, "A")}),
       std::nullopt, 222},
      // 97 records of 222 bytes are 111 of 194: the kind bytes decide.
      {"both lengths fit, wide kinds plausible",
       file(std::vector<std::string>(97, record(kLayout222, 'P', 1, "A"))), std::nullopt, 222},
      {"both lengths fit, narrow kinds plausible",
       file(std::vector<std::string>(111, record(kLayout194, 'B', 1, "A"))), std::nullopt, 194},
      {"forced", file({record(kLayout222, 0, 2, "A")}), std::string("194"), 194},
      {"forced wide", file({record(kLayout194, 'P', 1, "A")}), std::string("222"), 222},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto kind_at = [&](int64_t at) {
      return at < static_cast<int64_t>(c.bytes.size()) ? static_cast<unsigned char>(c.bytes[at]) : 0;
    };
    EXPECT_EQ(choose_layout(static_cast<int64_t>(c.bytes.size()), c.forced, kind_at).length, c.length);
  }
}

// The blank before "go_" belongs to the marker, and letter case counts. A correction needs ".COR"
// as well as its marker word. One line can be both kinds, so the tests are independent.
TEST(Extraction, MarkerLines) {
  struct Case {
    const char* line;
    bool part, correction;
  } cases[] = {
      {" go_7+. 001 of 003 PICTURE.GIF  0020000 2280 08A (7PLUS v2.2)", true, false},
      {" go_text. PICTURE.COR", false, true},
      {"go_text. PICTURE.COR", false, false},
      {" GO_7+. 001 of 003 PICTURE.GIF", false, false},
      {" go_text. picture.cor", false, false},
      {" go_text. PICTURE.ERR", false, false},
      {" go_7+. go_text. X.COR", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(is_part_marker(c.line), c.part);
    EXPECT_EQ(is_correction_marker(c.line), c.correction);
  }
}

// Numbers up to 255 become two hexadecimal digits, so 010 is 0A and 101 is 65; 256 just keeps its
// last two digits, 56. The name starts at position 19 of the trimmed line, but its length is the
// point's column in the untrimmed line less 20. With one leading blank that is 27 - 20 = 7,
// PICTURE; with two it is 8, which takes in the point.
TEST(Extraction, NamesFromMarkerLines) {
  struct Case {
    const char* line;
    const char* base;
    const char* part;
  } cases[] = {
      {" go_7+. 002 of 004 PICTURE.GIF  0020000", "PICTURE", "02"},
      {" go_7+. 010 of 015 PROGRAM.ZIP  0120000", "PROGRAM", "0A"},
      {" go_7+. 101 of 120 PROGRAM.ZIP  0120000", "PROGRAM", "65"},
      {" go_7+. 255 of 255 PROGRAM.ZIP  0120000", "PROGRAM", "FF"},
      {" go_7+. 256 of 300 PROGRAM.ZIP  0120000", "PROGRAM", "56"},
      {" go_7+. 000 of 001 NOTES.TXT", "NOTES", "00"},
      {"  go_7+. 002 of 004 PICTURE.GIF  0020000", "PICTURE.", "00"},
      {" go_7+. 001 of 001 .GIF", "", "01"},
      {" go_7+. 001 of 001 MY_FILE_.TXT 0000100 0080 002 (7PLUS v2.2)", "MY_FILE_", "01"},
      {" go_7+. 001 of 001 A.B          0000100 0080 002 (7PLUS v2.2)", "A", "01"},
      // Without a point in the name field the name is the field itself, never the
      // header's numbers up to the point of "v2.2".
      {" go_7+. 001 of 001 README       0000100 0080 002 (7PLUS v2.2)", "README", "01"},
      {" go_7+. 002 of 003 LONGNAME     0030000 2280 08A (7PLUS v2.2)", "LONGNAME", "02"},
      {" go_7+. 001 of 001 ABCDEFGHIJKL0000100", "ABCDEFGHI", "01"},
      {" go_7+. 001 of 001 X", "X", "01"},
      {" go_7+. 001 of 001 ", "", "01"},
      {" go_7+. 001 of 001", "", "01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string base;
    // error_of turns a thrown error into its number, so a failing line is reported with its trace
    // and the remaining cases still run.
    EXPECT_EQ(error_of([&] { base = base_name_of(c.line); }), 0);
    EXPECT_EQ(base, c.base);
    EXPECT_EQ(part_number_of(c.line), c.part);
  }
  // The first point from column 10 on must not stand before the name field.
  EXPECT_EQ(error_of([] { base_name_of("see go_7+. in the docs"); }), 5);
  // The point in "1.2" is in column 10, ahead of the name field at column 20, so the length would
  // be negative. The next line shows that this holds for a name without a point too: the error
  // comes before the name field is used as it stands.
  EXPECT_EQ(error_of([] { base_name_of(" go_7+. 1.2 of 001 PICTURE.GIF"); }), 5);
  EXPECT_EQ(error_of([] { base_name_of(" go_7+. 1.2 of 001 README"); }), 5);

  // Takes a file name, not a marker line. The base ends at the point, and a name without one is
  // returned whole.
  EXPECT_EQ(correction_base_name_of("PICTURE.COR"), "PICTURE");
  EXPECT_EQ(correction_base_name_of("CORRECTION1."), "CORRECTION1");
  EXPECT_EQ(correction_base_name_of("NOPOINT"), "NOPOINT");

  EXPECT_EQ(correction_name_of(" go_text. PICTURE.COR"), "PICTURE.COR");
  EXPECT_EQ(correction_name_of("   go_text. PICTURE.COR   "), "PICTURE.COR");
  // The name is at most twelve characters, as long as a DOS name with its point and extension, so
  // an eleven-letter base leaves room for the point only.
  EXPECT_EQ(correction_name_of(" go_text. CORRECTION1.COR"), "CORRECTION1.");
  EXPECT_EQ(correction_name_of(" go_text."), "");
}

// The marker tests see only pieces of a long line: fed in pieces of any size they come
// to what they make of the whole line.
TEST(Extraction, MarkerLinesInPieces) {
  // Far longer than the largest piece fed below, so the marker comes only after many pieces that
  // hold nothing but blanks.
  const std::string blanks(70000, ' ');
  const std::string lines[] = {
      " go_7+. 002 of 004 PICTURE.GIF  0020000",
      "  go_7+. 002 of 004 PICTURE.GIF  0020000",
      " go_text. CORRECTION1.COR",
      "go_text. PICTURE.COR go_text. X.COR",
      " go_7+. 001 of 001 " + std::string(5000, 'A') + ".GIF",
      " go_7+. 001 of 001 " + std::string(5000, 'A') + "/.GIF",
      " go_7+. 001 of 001 AB:CD.GIF",
      blanks + "go_7+. 001 of 001 NAME.TXT",
      blanks + "go_7+. 001 of 001 NAME.TXT" + std::string(5000, 'A') + "/X",
      blanks + "go_text. NAME.COR",
      std::string(9000, 'x') + " go_7+. 001 of 001 X.TXT go_text. .COR",
      "see go_7+. in the docs",
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.substr(0, 60));
    // The line fed in one call is the measure for all piece sizes; the tests above state the
    // values themselves.
    MarkerLine whole;
    whole.feed(line);
    // With size 1 every marker word is split at each of its characters. 7 is the length of "
    // go_7+." and 8 that of "go_text.", so a piece may end exactly with a marker. 4096 leaves the
    // short lines in one piece.
    for (size_t size : {1, 2, 3, 7, 8, 4096}) {
      SCOPED_TRACE(size);
      MarkerLine pieces;
      for (size_t at = 0; at < line.size(); at += size) pieces.feed(std::string_view(line).substr(at, size));
      EXPECT_EQ(pieces.is_part(), whole.is_part());
      EXPECT_EQ(pieces.is_correction(), whole.is_correction());
      EXPECT_EQ(pieces.part_number(), whole.part_number());
      EXPECT_EQ(pieces.correction_name(), whole.correction_name());
      // Both must fail with the same number or not at all. The name is compared only where there
      // is one, as for "see go_7+. in the docs" the call throws error 5.
      EXPECT_EQ(error_of([&] { pieces.base_name(); }), error_of([&] { whole.base_name(); }));
      if (error_of([&] { whole.base_name(); }) == 0) {
        EXPECT_EQ(pieces.base_name(), whole.base_name());
        EXPECT_EQ(pieces.base_has_path(), whole.base_has_path());
      }
    }
  }
  MarkerLine far;
  // The first point from column 10 on is here the marker's own, in column 70006. That makes the
  // length 69986, far more than is left of the line, so the name takes in ".TXT".
  far.feed(blanks + "go_7+. 001 of 001 NAME.TXT");
  EXPECT_EQ(far.part_number(), "  ") << "positions 10 and 11 are blanks";
  EXPECT_EQ(error_of([&] { far.base_name(); }), 0);
  EXPECT_EQ(far.base_name(), "NAME.TXT") << "from position 19 of the trimmed line to its end";
  // Far behind the marker's own point the base name runs to the end of the line.
  MarkerLine path;
  // The slash stands 5000 characters behind the name but still counts, because this base name has
  // no end before the line's. MarkerLine must go on looking for path characters up to the last
  // piece.
  path.feed(blanks + "go_7+. 001 of 001 NAME.TXT" + std::string(5000, 'A') + "/X");
  EXPECT_TRUE(path.base_has_path());
  // Without a point in its name field the base name is that field, whatever follows.
  MarkerLine field;
  field.feed(" go_7+. 001 of 001 " + std::string(5000, 'A') + "/.GIF");
  EXPECT_FALSE(field.base_has_path());
}

}  // namespace
}  // namespace tarvo

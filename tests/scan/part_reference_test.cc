/*
 * Checks the record kept between runs of which files have parts waiting, who sent them, and who is
 * still owed an error report. What a scan copied is merged into it, the whole is written as lines
 * of quoted fields and read back, and senders are looked up by a file's base name. Base names
 * match whole and without regard to letter case, and where several entries match, their order
 * decides.
 */
#include <gtest/gtest.h>

#include "scan/part_reference.h"

namespace tarvo {
namespace {

// Builds a scan's findings in the order given, which is the order the merged entries must keep.
ScanFindings found(std::initializer_list<Collected> copied) {
  ScanFindings f;
  for (const Collected& c : copied) f.add(c);
  return f;
}

// The second merge brings "picture", a correction, which joins the record PICTURE and adds QQ3EF
// to its senders. Part 01 comes again and is not listed twice, but it does add another pending
// entry. The correction for NOTES is owed a report without getting a file record.
TEST(PartReference, MergedRunAfterRunNothingStartedAfresh) {
  PartReference ref;
  ref.pending = {{"OLD", "QQ9ZZ"}};  // left by a run killed before its error reports
  ref.merge(found({{"PICTURE", "01", 3, "QQ1AB"}, {"PICTURE", "03", 3, "QQ2CD"}, {"NOTES", "", 0, "QQ3EF"}}), 100);
  ref.merge(found({{"picture", "", 0, "QQ3EF"}, {"PICTURE", "01", 3, "QQ1AB"}}), 200);
  std::string owed;
  for (const PendingSender& s : ref.pending) owed += s.base + "<" + s.sender + " ";
  EXPECT_EQ(owed, "OLD<QQ9ZZ PICTURE<QQ1AB PICTURE<QQ2CD NOTES<QQ3EF picture<QQ3EF PICTURE<QQ1AB ")
      << "every file copied, parts and corrections alike, after those owed before, in the order copied";
  ASSERT_EQ(ref.files.size(), 1u) << "a correction for no file waiting here makes no record";
  const FileRecord& f = ref.files[0];
  EXPECT_EQ(f.parts, "01 03");
  EXPECT_EQ(f.senders.list(), (std::vector<std::string>{"QQ1AB", "QQ2CD", "QQ3EF"}));
  EXPECT_EQ(f.total, 3);
  EXPECT_EQ(f.newest, 200);
  ref.answered("Picture");
  // Of six entries the four for PICTURE go, whatever their letter case and sender; OLD and NOTES
  // stay.
  ASSERT_EQ(ref.pending.size(), 2u);
  // A file not named in the list is dropped, with its parts and senders.
  ref.keep_only({"OTHER"});
  EXPECT_TRUE(ref.files.empty());
}

TEST(PartReference, ReadBackAsWrittenAndTornLinesPassedOver) {
  PartReference ref;
  ref.pending = {{"PICTURE", "QQ1AB"}, {"", ""}, {"A\"B", "Q\r\nQ"}};
  ref.files = {{"PICTURE", 3, "01 03", {"QQ1AB", "QQ2CD"}, 1766620000, 1766623600, "02"},
               {"NOTES", 0, {}, {}, 5, 0, ""}};
  std::string text = format_reference(ref);
  EXPECT_EQ(text.substr(0, text.find("\"F\"")),
            "\"R\",\"PICTURE\",\"QQ1AB\"\r\n\"R\",\"\",\"\"\r\n\"R\",\"AB\",\"QQ\"\r\n")
      << "a double quote or line end from the air never splits a record";
  PartReference back = parse_reference(text);
  // Text is compared with text, because writing has already dropped the quote and line end: the
  // pending entry read back is AB and QQ, not what ref holds.
  EXPECT_EQ(format_reference(back), text);
  ASSERT_EQ(back.files.size(), 2u);
  EXPECT_EQ(back.files[0].senders.list(), (std::vector<std::string>{"QQ1AB", "QQ2CD"}));
  EXPECT_EQ(back.files[0].asked_for, "02");

  // Damage on both sides of good lines: a line that is no record, an F line with a letter for its
  // number, an S line for a file that has no F line, and an R line broken off. Each is dropped
  // alone, so the good lines come back unchanged.
  std::string torn = "garbage\r\n\"F\",\"BAD\",\"x\",\"\",\"1\",\"0\",\"\"\r\n" + text +
                     "\"S\",\"NOBODY\",\"QQ5XY\"\r\n\"R\",\"CUT";
  EXPECT_EQ(format_reference(parse_reference(torn)), text);
}

// ICT comes first in the list, so a search for a mere piece of the name would give QQ1AB for
// PICTURE.ERR. Of "picture" and "PICTURE" the earlier one answers.
TEST(PartReference, ErrFilesByTheirBaseName) {
  PartReference ref;
  ref.pending = {{"ICT", "QQ1AB"}, {"picture", "QQ2CD"}, {"PICTURE", "QQ3EF"}};
  EXPECT_EQ(ref.pending_sender("PICTURE.ERR"), "QQ2CD");
  EXPECT_EQ(ref.pending_sender("ICT.ERR"), "QQ1AB");
  EXPECT_EQ(ref.pending_sender("PIC.ERR"), std::nullopt);
  EXPECT_EQ(ref.pending_sender("EPICTURE.ERR"), std::nullopt);
}

// Calls are compared whole, so QQ1ABC is added beside QQ1AB. The four-byte call with a NUL inside
// is left out, while an empty call is kept as an entry.
TEST(PartReference, AFilesSendersEachOnceInOrderOfArrival) {
  Senders s{"QQ1AB", "QQ2CD", "QQ1AB"};
  s.add("");  // a record with no call is a sender too
  s.add(std::string_view("QQ\0X", 4));  // never a call: it ends at its NUL
  s.add("QQ2CD");
  s.add("QQ1ABC");
  EXPECT_EQ(s.list(), (std::vector<std::string>{"QQ1AB", "QQ2CD", "", "QQ1ABC"}));
  EXPECT_EQ(s.front(), "QQ1AB");
  EXPECT_TRUE(Senders{}.empty());
  EXPECT_EQ(Senders{""}.list(), std::vector<std::string>{""});
}

// Pending entries come before the files' own senders, so PICTURE gives QQ2CD and not QQ9ZZ. The
// first NOTES has no sender and is passed over for the next, whose first sender counts.
TEST(PartReference, WhoSentAFileDecoded) {
  PartReference ref;
  ref.pending = {{"picture", "QQ2CD"}, {"PICTURE", "QQ3EF"}};
  ref.files = {{"Picture", 3, "01", {"QQ9ZZ"}, 5, 0, ""},
               {"NOTES", 2, "01", {}, 5, 0, ""},
               {"notes", 2, "02", {"QQ4GH", "QQ5IJ"}, 5, 0, ""},
               {"SOUND", 2, "01", {"QQ6KL"}, 5, 0, ""}};
  FileSenders senders(ref);
  struct Case {
    const char* base;
    std::optional<std::string> sender;
  } cases[] = {{"PICTURE", "QQ2CD"},  // the first one owed a report, before any file's own
               {"Notes", "QQ4GH"},    // the first file of that name with a sender
               {"sound", "QQ6KL"},
               {"PIC", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(senders.of(c.base), c.sender);
  }
}

}  // namespace
}  // namespace tarvo

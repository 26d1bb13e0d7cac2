// End-to-end runs of the message base scan on temporary BBS trees.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>

#include "support/bbs_tree.h"

namespace tarvo::testing {
namespace {

// Leaves the parts in place after decoding, so that the tests can read what the scan wrote.
const std::map<std::string, std::string> kKeepParts{{"STANDIN_KEEP", "1"}};

// What the job makes of a message: its text from the marker line on, every line CR LF.
std::string from_marker(const std::string& message, const std::string& marker) {
  // The marker has to occur in the message: find would otherwise return npos and substr would
  // throw. Only a missing end of the last line is mended, so the other lines must already end in
  // CR LF. For example, "x go_7+. y" with the marker " go_7+." gives " go_7+. y" and CR LF.
  std::string rest = message.substr(message.find(marker));
  return rest.back() == '\n' ? rest : rest + "\r\n";
}

// Splits at LF and drops it, while a CR would stay in the line. "a\nb" and "a\nb\n" both give two
// lines, an empty line in the middle is kept, and an empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // Without a further LF, end is npos and the length is far too large; substr then stops at the
    // end of the text, which gives the last line.
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// With the pointer at 800, four of the eight records are selected. Out are 806, sent by the BBS's
// own call, 800, which is not above the pointer, 807 with its NUL kind byte, and 790. 801 is taken
// because the own call is compared exactly, and small letters make it another call.
TEST(Scan, SelectionOfRecordsAndTheSavedPointer) {
  BbsTree bbs;
  bbs.set_pointer(" 800 \r\n");
  bbs.add_message(805, "QQ1AB", "plain text\r\n");
  bbs.add_message(806, "QQ0BBS", "from the BBS itself\r\n");
  bbs.add_message(800, "QQ1AB", "equal to the pointer\r\n");
  bbs.add_message(807, "QQ1AB", "NUL kind byte\r\n", '\0');
  bbs.add_message(801, "qq0bbs", "own call in small letters\r\n");
  bbs.add_message(1234567, "QQ2CD", "seven digits\r\n");
  bbs.add_message(12345678, "QQ2CD", "eight digits\r\n");
  bbs.add_message(790, "QQ0BBS", "last record, not selected\r\n");
  // Bytes after the last whole record must not be read as one more, although they consist of the
  // letter that marks an ordinary message.
  write_bytes(bbs.dirmes(), bbs.read(bbs.dirmes()) + std::string(100, 'P'));  // a rest
  auto r = bbs.run();
  auto lines = lines_of(r.output);
  std::vector<std::string> shown(lines.begin() + 3, lines.begin() + 7);
  EXPECT_EQ(shown, (std::vector<std::string>{"M_000805.MES", "M_000801.MES", "M1234567.MES",
                                             "12345678.MES"}));
  EXPECT_EQ(lines[7], "Decoding ...");
  // The last record's number is below the pointer: a base restored or renumbered. The
  // pointer never goes back; the sysop is told.
  EXPECT_EQ(bbs.read(bbs.job() / "tarvo.ptr"), " 800 \r\n");
  // Standard error and a posted warning both tell of it, so the sysop hears of it even if one of
  // them goes unread.
  EXPECT_EQ(r.errors, "tarvo: the message directory ends at message 790, below the scan pointer 800: the "
                      "pointer was kept; to scan from another number, put it into C:\\TARVO\\TARVO.PTR\n");
  EXPECT_NE(bbs.read(bbs.import_file()).find("*** TARVO WARNING : SCAN POINTER ***\r\n\r\nHello Sysop,"),
            std::string::npos);
  EXPECT_NE(bbs.read(bbs.import_file()).find("The last message is # 790 below the scan pointer 800 in TARVO.PTR.\r\n"),
            std::string::npos);
}

// A directory in number order is read back from its end only to the pointer; records out
// of order there (as above) send the scan through all of it.
TEST(Scan, InNumberOrderOnlyTheRecordsAboveThePointer) {
  BbsTree bbs;
  bbs.set_pointer(" 597 \r\n");
  for (int n = 1; n <= 300; ++n) bbs.add_message(n, "QQ1AB", "old\r\n");
  // Its number is above the pointer, so a scan of the whole directory would show it. The scan
  // reads back 600, 599 and 598 and stops at 597, long before it gets here.
  bbs.add_message(9000, "QQ1AB", "out of order, far back\r\n");
  for (int n = 301; n <= 600; ++n) bbs.add_message(n, "QQ1AB", "text\r\n");
  auto lines = lines_of(bbs.run().output);
  std::vector<std::string> shown(lines.begin() + 3, lines.begin() + 6);
  EXPECT_EQ(shown, (std::vector<std::string>{"M_000598.MES", "M_000599.MES", "M_000600.MES"}));
  EXPECT_EQ(lines[6], "Decoding ...");
  // The new pointer is the number of the last record and not the highest in the directory, which
  // would be 9000.
  EXPECT_EQ(bbs.read(bbs.job() / "tarvo.ptr"), " 600 \r\n");

  // Nothing new: the pointer file stays the very file it was, nothing written over it.
  struct stat was {}, now {};
  // A file written anew and renamed into place gets another inode. An unchanged number, together
  // with the same text, shows that the second run did not replace the pointer file.
  ASSERT_EQ(::stat((bbs.job() / "tarvo.ptr").c_str(), &was), 0);
  bbs.run();
  ASSERT_EQ(::stat((bbs.job() / "tarvo.ptr").c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, was.st_ino);
  EXPECT_EQ(bbs.read(bbs.job() / "tarvo.ptr"), " 600 \r\n");
}

TEST(Scan, RealPartsComeOutByteForByte) {
  BbsTree bbs;
  for (int i = 1; i <= 3; ++i)
    bbs.add_message(100 + i, "DL1XYZ", test_data("7plus/bbs_msgs/picture.p0" + std::to_string(i)));
  bbs.add_message(104, "DL1XYZ", test_data("7plus/damaged/picture_cor_msg.txt"));
  // The same correction a second time, as another message. Both go into one picture.cor, one after
  // the other, and the log counts two COR files although one file is made.
  bbs.add_message(105, "DL1XYZ", test_data("7plus/damaged/picture_cor_msg.txt"));
  auto r = bbs.run(kKeepParts);
  for (int i = 1; i <= 3; ++i) {
    std::string part = "picture.p0" + std::to_string(i);
    SCOPED_TRACE(part);
    std::string message = test_data("7plus/bbs_msgs/" + part);
    // What stands before the marker line in the message is dropped; from there on the part must
    // equal the message byte for byte.
    EXPECT_EQ(bbs.read(bbs.parts() / part), from_marker(message, " go_7+."));
  }
  std::string correction = from_marker(test_data("7plus/damaged/picture_cor_msg.txt"), " go_text.");
  EXPECT_EQ(bbs.read(bbs.parts() / "picture.cor"), correction + correction) << "appended twice";
  EXPECT_NE(r.output.find("M_000101.MES [7+ found]\n"), std::string::npos);
  EXPECT_NE(r.output.find("M_000104.MES [COR found]\n"), std::string::npos);
  std::string log = bbs.read(bbs.job() / "tarvo.log");
  EXPECT_NE(log.find("Number of 7+ files found   :  3 \r\n"), std::string::npos);
  EXPECT_NE(log.find("Number of COR files found  :  2 \r\n"), std::string::npos);
}

// The first marker decides: everything after it goes into picture.p01, the second part's marker
// included. The last line is tested separately for a correction marker and, when it is one, is
// also written to a correction file that holds just that line.
TEST(Scan, PartRecordsAndMarkersInOneMessage) {
  BbsTree bbs;
  bbs.add_message(1, "QQ1AB",
                  "header\r\n go_7+. 001 of 002 PICTURE.GIF  0020000\r\ncode\r\n"
                  " go_7+. 002 of 002 PICTURE.GIF  0020000\r\nmore\r\n go_text. PICTURE.COR");
  // Two things in one message: lines ending in a bare LF come out with CR LF, and part 10 gets the
  // extension p0a, because the part number is written in hexadecimal.
  bbs.add_message(2, "QQ2CD", " go_7+. 010 of 015 PROGRAM.ZIP  0120000\n10th\n");
  bbs.add_message(3, "QQ3EF", "no marker at all\r\n");
  // A message without text has to pass like one without a marker: no file and no error.
  bbs.add_message(4, "QQ4GH", "");
  auto r = bbs.run(kKeepParts);
  EXPECT_EQ(bbs.read(bbs.parts() / "picture.p01"),
            " go_7+. 001 of 002 PICTURE.GIF  0020000\r\ncode\r\n"
            " go_7+. 002 of 002 PICTURE.GIF  0020000\r\nmore\r\n go_text. PICTURE.COR\r\n");
  EXPECT_FALSE(fs::exists(bbs.parts() / "picture.p02")) << "the first marker takes it all";
  EXPECT_EQ(bbs.read(bbs.parts() / "picture.cor"), " go_text. PICTURE.COR\r\n")
      << "the last line was a correction marker";
  EXPECT_EQ(bbs.read(bbs.parts() / "program.p0a"), " go_7+. 010 of 015 PROGRAM.ZIP  0120000\r\n10th\r\n");
  EXPECT_NE(r.output.find("M_000001.MES [COR found]\n"), std::string::npos);
}

// Lines far longer than the reading buffer: the markers are found wherever they stand and
// the copy is exact, though no line is ever held whole.
TEST(Scan, MarkerLinesLongerThanTheReadingBuffer) {
  // Three places are tried: a part marker followed by 300000 characters in its own line, a
  // correction marker in a last line that has no line end, and a .COR that comes 150000 characters
  // after its marker.
  BbsTree bbs;
  const std::string code(300000, 'M');
  const std::string marker = " go_7+. 001 of 001 LONG.TXT  0001000 ";
  const std::string last_line = " go_text. LONG.COR " + std::string(200000, 'x') + ".COR";
  bbs.add_message(1, "QQ1AB", "header\r\n" + marker + code + "\r\nnext\r\n" + last_line);
  // The file's name is taken from just after the marker, while the .COR that makes the line a
  // correction may stand anywhere further on. The result is other.sum, reported as a COR file.
  const std::string other = " go_text. OTHER.SUM " + std::string(150000, 'y') + " .COR";
  bbs.add_message(2, "QQ1AB", other + "\r\nafter\r\n");
  auto r = bbs.run(kKeepParts);
  EXPECT_EQ(bbs.read(bbs.parts() / "long.p01"), marker + code + "\r\nnext\r\n" + last_line + "\r\n");
  EXPECT_EQ(bbs.read(bbs.parts() / "long.cor"), last_line + "\r\n")
      << "the correction test on the message's last line";
  // The marker stands in the message's first line, so the text after it belongs to the file too,
  // unlike long.cor, which came from the last line alone.
  EXPECT_EQ(bbs.read(bbs.parts() / "other.sum"), other + "\r\nafter\r\n") << ".COR far out in the line";
  EXPECT_NE(r.output.find("M_000002.MES [COR found]\n"), std::string::npos);
}

// What the scan found is in the part reference before the pointer moves: a job killed
// after it (here by its decoder, in section 6) keeps every sender in the order collected,
// and every file the parts belong to.
TEST(Scan, ReferenceHoldsEverySenderBeforeThePointerMoves) {
  // The messages cover a file with three senders, one of them sending a correction, an empty
  // sender, and a name without an extension. Message 5 holds a part and a correction, so its
  // sender gets two R lines for README.
  BbsTree bbs;
  bbs.add_message(1, "QQ1AB", " go_7+. 001 of 002 PICTURE.GIF  0020000\r\n");
  bbs.add_message(2, "QQ2CD", " go_7+. 002 of 002 PICTURE.GIF  0020000\r\n");
  bbs.add_message(3, "QQ3EF", " go_text. PICTURE.COR\r\n");
  bbs.add_message(4, "", " go_7+. 001 of 001 NOTES.TXT  0001000\r\n");
  bbs.add_message(5, "QQ4GH", " go_7+. 001 of 001 README       0000100 0080 002 (7PLUS v2.2)\r\n"
                              " go_text. README.COR\r\n");
  // The decoder ends the job, so the files are seen as the scan left them, before decoding or
  // error reports could change the reference.
  bbs.run({{"STANDIN_KILL_JOB", "1"}});
  EXPECT_EQ(bbs.read(bbs.job() / "tarvo.ptr"), " 5 \r\n");
  std::string record = bbs.read(bbs.job() / "tarvo.ref");
  // rfind with position 0 tests the beginning of the file: the R lines in the order collected,
  // then the first F line with the name, the count of 2 and the parts held, 01 and 02. The text
  // stops where the next field begins, because that one changes from run to run.
  EXPECT_EQ(record.rfind("\"R\",\"PICTURE\",\"QQ1AB\"\r\n\"R\",\"PICTURE\",\"QQ2CD\"\r\n"
                         "\"R\",\"PICTURE\",\"QQ3EF\"\r\n\"R\",\"NOTES\",\"\"\r\n"
                         "\"R\",\"README\",\"QQ4GH\"\r\n\"R\",\"README\",\"QQ4GH\"\r\n\"F\",\"PICTURE\",\"2\",\"01 02\",\"",
                         0),
            0u)
      << record;
  // These pieces are looked for one by one, since the changing fields of the F lines stand between
  // them. The S lines tie senders to a file, and the sender of the correction is among those of
  // PICTURE.
  for (const char* senders : {"\"S\",\"PICTURE\",\"QQ1AB\"\r\n\"S\",\"PICTURE\",\"QQ2CD\"\r\n"
                              "\"S\",\"PICTURE\",\"QQ3EF\"\r\n\"F\",\"NOTES\",\"1\",\"01\",",
                              "\"S\",\"NOTES\",\"\"\r\n\"F\",\"README\",\"1\",\"01\","})
    EXPECT_NE(record.find(senders), std::string::npos) << record;
  EXPECT_EQ(bbs.read(bbs.parts() / "readme.cor"), " go_text. README.COR\r\n");
}

// A message whose content makes the scan fail is passed over: the run fails with its
// notice, and the pointer goes past it, so that the next run goes on after it.
TEST(Scan, AMessageThatFailsForWhatItHoldsIsPassedOver) {
  // The bodies either give no usable file name, which is error 5, or a name that is no plain file
  // name, which is error 64. Names with a slash, a backslash or a drive letter could lead out of
  // the parts directory, so they must be refused before anything is written.
  struct Case {
    const char* what;
    std::string body;
    std::string error;
  } cases[] = {
      {"marker without a usable point", "see the go_7+. docs\r\n", "5"},
      {"two leading blanks give a name with two points",
       "  go_7+. 002 of 004 PICTURE.GIF  0020000\r\n", "64"},
      {"correction file named as a path", " go_text. ..\\TARVO.CFG.COR\r\n", "64"},
      {"correction file named with a slash", " go_text. ../x.cfg.COR\r\n", "64"},
      {"base name holding a path", " go_7+. 001 of 001 A/B.GIF  0000123\r\n", "64"},
      {"base name holding a drive", " go_7+. 001 of 001 C:X.GIF  0000123\r\n", "64"},
      {"part number text holding a path", " go_7+. 0\\a of 001 NOTES.TXT  0000123\r\n", "64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BbsTree bbs;
    // A good part comes before the bad message, to show that what was collected up to there
    // survives the failure.
    bbs.add_message(1, "QQ1AB", " go_7+. 001 of 001 NOTES.TXT  0001000\r\n");
    bbs.add_message(2, "QQ2CD", c.body);
    // The body with ..\TARVO.CFG aims at this very file, as the parts directory lies inside the
    // job's directory. Its text is kept to show that it was not touched.
    std::string cfg = bbs.read(bbs.job() / "tarvo.cfg");
    bbs.run();
    std::string posted = masked(bbs.read(bbs.import_file()));
    EXPECT_NE(posted.find("Unpredicteble error ( " + c.error + " ) during execution\r\n"
                          "In section :  4 Processing : C:\\FBB\\MAIL\\MAIL2\\M_000002.MES\r\n"
                          "Message # 2 from QQ2CD was passed over; the next run goes on after it\r\n\r\n/EX\r\n"),
              std::string::npos)
        << posted;
    // The pointer moves to the failing message itself. If it stayed below, each later run would
    // stop at the same place.
    EXPECT_EQ(bbs.read(bbs.job() / "tarvo.ptr"), " 2 \r\n");
    EXPECT_EQ(bbs.read(bbs.job() / "tarvo.ref").rfind("\"R\",\"NOTES\",\"QQ1AB\"\r\n\"F\",\"NOTES\",\"1\",\"01\",", 0), 0u)
        << "the sender of the part before it went past with the pointer";
    EXPECT_EQ(bbs.read(bbs.job() / "tarvo.cfg"), cfg);
    // This run ends in section 4, before decoding, so the directory shows exactly what the scan
    // wrote: the good part and nothing from the bad message.
    std::vector<std::string> parts;
    for (auto& e : fs::directory_iterator(bbs.parts())) parts.push_back(e.path().filename());
    EXPECT_EQ(parts, std::vector<std::string>{"notes.p01"});

    // Something new beyond the failed message, so that the next run has to go past 2 and collect
    // it.
    bbs.add_message(3, "QQ3EF", " go_7+. 001 of 001 LATER.TXT  0001000\r\n");
    auto next = bbs.run(kKeepParts);
    EXPECT_NE(next.output.find("All done. 73's..."), std::string::npos) << "the next run goes on after it";
    EXPECT_TRUE(fs::exists(bbs.parts() / "later.p01"));
    EXPECT_EQ(bbs.read(bbs.job() / "tarvo.ptr"), " 3 \r\n");
  }
}

// The BBS's own files are only read: one that is missing (a BBS being moved or restored)
// is error 53, nothing is made in its folders, and the pointer stays for the next run.
TEST(Scan, AMissingFileOfTheBbsIsError53AndNothingIsCreated) {
  // The opposite of a message that fails for what it holds: here the file may come back, so the
  // pointer must not move past it.
  struct Case {
    const char* what;
    std::function<void(BbsTree&)> break_it;
    std::string item;
  } cases[] = {
      {"the message directory", [](BbsTree& b) { fs::remove(b.dirmes()); }, "C:\\FBB\\SYSTEM\\DIRMES.SYS"},
      {"a message file", [](BbsTree& b) { fs::remove(b.mail() / "mail2" / "m_000002.mes"); },
       "C:\\FBB\\MAIL\\MAIL2\\M_000002.MES"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BbsTree bbs;
    bbs.add_message(1, "QQ1AB", "plain\r\n");
    bbs.add_message(2, "QQ2CD", "plain\r\n");
    c.break_it(bbs);
    // The BBS's folders: what the job may not change.
    auto bbs_only = [&](const fs::path& f) { return f.string().rfind((bbs.root() / "fbb").string(), 0) != 0 || f == bbs.import_file(); };
    // The predicate tells snapshot what to leave out, in spite of its name: it is true for all
    // that lies outside the fbb folder and for the import file, which takes the notice. What
    // remains are the BBS's own files.
    auto before = snapshot(bbs, bbs_only);
    auto r = bbs.run();
    EXPECT_EQ(r.errors.rfind("tarvo: error 53 (File not found) in section 4, processing ", 0), 0u) << r.errors;
    EXPECT_NE(r.errors.find("processing " + c.item + ";"), std::string::npos) << r.errors;
    EXPECT_EQ(snapshot(bbs, bbs_only), before);
    // Message 1 was read without trouble in the second case, yet the pointer stays at 0, so the
    // next run reads both messages again.
    EXPECT_EQ(bbs.read(bbs.job() / "tarvo.ptr"), " 0 \r\n");
  }
}

TEST(Scan, NamesWithBlanksAreCollectedAndDecodedAsOneName) {
  BbsTree bbs;
  bbs.add_message(1, "QQ1AB", " go_7+. 001 of 001 MY FILE.GIF  0001000\r\ncode\r\n");
  // Two blanks follow the marker word. The first belongs to the marker and the second to the name,
  // so the file is " picture.cor" and not picture.cor.
  bbs.add_message(2, "QQ2CD", " go_text.  PICTURE.COR\r\ncorrection\r\n");
  auto r = bbs.run(kKeepParts);
  EXPECT_NE(r.output.find("All done. 73's..."), std::string::npos) << r.output;
  EXPECT_EQ(bbs.read(bbs.parts() / "my file.p01"), " go_7+. 001 of 001 MY FILE.GIF  0001000\r\ncode\r\n");
  EXPECT_EQ(bbs.read(bbs.parts() / " picture.cor"), " go_text.  PICTURE.COR\r\ncorrection\r\n")
      << "the blank after the marker's own is part of the name";
  EXPECT_EQ(bbs.read(bbs.job() / "tarvo.ptr"), " 2 \r\n");
  // The log shows each argument in its own brackets. The path with the blank stands in one pair,
  // so it reached the decoder as a single argument and was not split in two.
  EXPECT_NE(bbs.read(bbs.log()).find("7plus [" + bbs.root().string() + "/tarvo/parts/my file.p01] [-y] [-k]"),
            std::string::npos)
      << bbs.read(bbs.log());
}

TEST(Scan, MessageNumberPastEightDigitsIsError5BeforeTheItemChanges) {
  BbsTree bbs;
  bbs.add_message(805, "QQ1AB", "first\r\n");
  // Nine digits do not fit the eight characters of the name. Just the record is added, as the
  // number fails before a file would be looked for. The notice still names message 805, the last
  // one whose name could be made; its folder MAIL5 follows from the last digit.
  bbs.add_record('P', 100000000, "QQ1AB");
  bbs.run();
  EXPECT_NE(masked(bbs.read(bbs.import_file()))
                .find("( 5 ) during execution\r\nIn section :  4 Processing : "
                      "C:\\FBB\\MAIL\\MAIL5\\M_000805.MES\r\n"),
            std::string::npos);
}

// 32767 is the largest signed 16-bit number, so a count or a record position held in 16 bits would
// fail here.
TEST(Scan, MessageBasesPast32767Records) {
  BbsTree bbs;
  std::vector<DirmesRecord> records;
  // All records but 32800 have a NUL kind byte and are skipped, so a single message file is
  // enough. The wanted record itself lies beyond position 32767.
  for (int32_t n = 1; n <= 33000; ++n) records.push_back({n == 32800 ? 'P' : '\0', n, "QQ1AB"});
  bbs.add_records(records);
  // The folder goes by the last digit of the number: 32800 belongs in mail0.
  write_bytes(bbs.mail() / "mail0" / "m_032800.mes", "a late message\r\n");
  auto r = bbs.run();
  EXPECT_NE(r.output.find("M_032800.MES\n"), std::string::npos);
  // The pointer follows the last record even though that one was not selected, and its value too
  // is above 32767.
  EXPECT_EQ(bbs.read(bbs.job() / "tarvo.ptr"), " 33000 \r\n");
}

// Runs the scan on a stored message base instead of records made by the test. The tree is set up
// for records of 222 bytes to match it.
TEST(Scan, TheRealLinFbbMessageBase) {
  BbsTree bbs(222);
  fs::copy_file(fs::path(TARVO_TEST_DATA) / "fbb/dirmes.sys", bbs.dirmes(),
                fs::copy_options::overwrite_existing);
  fs::copy(fs::path(TARVO_TEST_DATA) / "fbb/mail", bbs.mail(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // This base has its own BBS call. With the tree's usual one the scan would not know the BBS's
  // own messages and would show them as well.
  bbs.settings[0] = "N0BBS";
  bbs.write_settings();
  // The first pass names no record size, so the job has to find it from the file; the second gives
  // it as 222. Both must select the same messages.
  for (const char* forced : {"", "222"}) {
    SCOPED_TRACE(forced);
    // Sets the pointer back, as the first pass has moved it to 107. A bare 0 without blanks or a
    // line end must be read as well.
    bbs.set_pointer("0");
    auto r = bbs.run({{"STANDIN_KEEP", "1"}, {"TARVO_DIRMES_RECORD", forced}});
    EXPECT_NE(r.output.find("M_000101.MES [7+ found]\nM_000103.MES\nM_000105.MES\n"
                            "M_000105.MES [7+ found]\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(bbs.read(bbs.job() / "tarvo.ptr"), " 107 \r\n");
    EXPECT_TRUE(fs::exists(bbs.parts() / "picture.p01"));
    EXPECT_TRUE(fs::exists(bbs.parts() / "picture.p02"));
  }
}

}  // namespace
}  // namespace tarvo::testing

// End-to-end runs of the tarvo binary: the progress screen, the error trap, posting.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

#include "bbsmail/outbox.h"
#include "support/bbs_tree.h"

namespace tarvo::testing {
namespace {

// Compared byte for byte with the program's output, so the spelling has to stay as the program
// prints it. The line end is left to the tests that use it.
const char* kBanner = "TARVO, the ulimate 7+ gatering program for FBB-BBS. Version 1.1 KAVELD";

// Builds the expected notice in the form masked gives, so it can be compared only with masked
// text. An empty item leaves the line ending in "Processing : " with its blank: notice("53", "2",
// "") expects error 53 in section 2 with nothing being processed.
std::string notice(const std::string& number, const std::string& section, const std::string& item) {
  return "SP QQ0SYS < TARVO\r\n*** TARVO ERROR ***\r\n\r\nHello Sysop,\r\n\r\n"
         "Error detected on MM-DD-YYYY HH:MM:SS\r\n"
         "Unpredicteble error ( " + number + " ) during execution\r\n"
         "In section :  " + section + " Processing : " + item + "\r\n\r\n/EX\r\n";
}

TEST(Run, ProgressScreenOfARunWithNothingNew) {
  BbsTree bbs;
  auto r = bbs.run();
  EXPECT_EQ(r.status, 0);
  // The whole output is compared, so the order of the sections is fixed here too. "File not found"
  // after "Sending ERR-reports" is the normal line when there is no report to send and does not
  // mean that the run failed.
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\nChecking diskspace ...\nScanning dirmes.sys ...\nDecoding ...\n"
                          "Sending ERR-reports\nFile not found\nDeleting old 7+ files ...\n"
                          "Checking for virusses\nWriting job result to logfile ...\n"
                          "All done. 73's...\n");
  // With no messages the pointer keeps its value, stored with a blank on each side and CR LF after
  // it.
  EXPECT_EQ(bbs.read(bbs.job() / "tarvo.ptr"), " 0 \r\n");
  EXPECT_TRUE(fs::exists(bbs.job() / "tarvo.log"));
  EXPECT_FALSE(fs::exists(bbs.job() / "tarvo.ref")) << "deleted at the end of section 7";
}

// Starts the binary directly in an empty directory and not in a BBS tree. --help and --version end
// with 0, an unknown option or extra words with 2. A job that did start there would find no
// tarvo.cfg and still end with 0, as the next test shows, so the 2 also proves that the arguments
// were refused.
TEST(Run, CommandLineArguments) {
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {{{"--help"}, 0}, {{"--version"}, 0}, {{"-x"}, 2}, {{"run", "now"}, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    TempDir tmp;
    std::vector<std::string> argv{TARVO_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = run_program(argv, tmp.path(), sanitizer_settings(), BbsTree::kRunTimeout);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(fs::is_empty(tmp.path())) << "nothing runs";
  }
}

// The name of the import file comes from the settings, so without tarvo.cfg the trap has nowhere
// to post. Two errors follow: 53 for the missing file, then 52 when the trap tries to post under
// an empty name.
TEST(ErrorTrap, MissingSettingsFileChangesNothing) {
  BbsTree bbs;
  fs::remove(bbs.job() / "tarvo.cfg");
  auto r = bbs.run();
  // A run that ends in the error trap still exits with 0, so the tests have to look at the output
  // and the files to see a failure.
  EXPECT_EQ(r.status, 0);
  std::string fix = "To fix: there is no tarvo.cfg in " + bbs.job().string() +
                    ": start tarvo in the job's directory (setting 9)";
  // The fixed words alone take 81 characters, so with the path added the text is broken after 80.
  // A path of 30 characters gives 111, shown as lines of 80 and 31.
  std::string shown = fix.size() > 80 ? fix.substr(0, 80) + "\n" + fix.substr(80) : fix;  // 80 columns
  EXPECT_EQ(r.output, std::string(kBanner) +
                          "\nBad file name or number (error trap: posting the error notice)\n"
                          "The error notice was not posted\n" + shown + "\n");
  // Standard error gets the same advice in one unbroken line, together with both errors in the
  // order they happened.
  EXPECT_EQ(r.errors,
            "tarvo: error 53 (File not found) in section 1; the error notice was not posted; then "
            "the error trap failed with error 52 (Bad file name or number) posting the error notice; "
            "to fix: there is no tarvo.cfg in " + bbs.job().string() +
                ": start tarvo in the job's directory (setting 9)\n");
  EXPECT_FALSE(fs::exists(bbs.import_file()));
  EXPECT_EQ(bbs.read(bbs.job() / "tarvo.ptr"), " 0 \r\n");
}

// Each case spoils a fresh tree in one way before the run. A missing pointer file is error 53,
// while one that is there but holds no number is error 62. add_record enters a message in the
// directory without writing its file, which makes the missing message file of the last case.
TEST(ErrorTrap, NoticesOfFailuresInTheScanPointerAndTheScan) {
  struct Case {
    const char* what;
    std::function<void(BbsTree&)> arrange;
    std::string notice;
    std::string fix;  // what standard error says to fix, after the notice's place
  } cases[] = {
      {"no scan pointer file", [](BbsTree& b) { fs::remove(b.job() / "tarvo.ptr"); },
       notice("53", "2", ""), "; to fix: there is no tarvo.ptr in "},
      {"empty scan pointer file", [](BbsTree& b) { b.set_pointer(""); }, notice("62", "2", ""),
       "; to fix: tarvo.ptr in "},
      {"blank scan pointer file", [](BbsTree& b) { b.set_pointer("   \r\n"); }, notice("62", "2", ""),
       "; to fix: tarvo.ptr in "},
      {"no message directory folder",
       [](BbsTree& b) { fs::remove_all(b.dirmes().parent_path()); },
       notice("76", "4", "C:\\FBB\\SYSTEM\\DIRMES.SYS"),
       "; to fix: the folder of C:\\FBB\\SYSTEM\\DIRMES.SYS does not exist"},
      {"missing message file", [](BbsTree& b) { b.add_record('P', 805, "QQ1AB"); },
       notice("53", "4", "C:\\FBB\\MAIL\\MAIL5\\M_000805.MES"), "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BbsTree bbs;
    c.arrange(bbs);
    // Stays empty when the case removed the pointer file; the comparison further down is then
    // skipped, as the file does not exist.
    std::string pointer_before = fs::exists(bbs.job() / "tarvo.ptr") ? bbs.read(bbs.job() / "tarvo.ptr") : "";
    auto r = bbs.run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(masked(bbs.read(bbs.import_file())), c.notice);
    // 13 is the length of "tarvo: error ", up to where the error number begins.
    EXPECT_EQ(r.errors.substr(0, 13), "tarvo: error ") << "for cron";
    // Joins the place of the notice and the advice into one search, so nothing may stand between
    // them. In the last case the advice is a bare line end, which checks that no advice is given
    // there.
    EXPECT_NE(r.errors.find("; the error notice was posted to C:\\FBB\\MAIL\\MAIL.IN" + c.fix), std::string::npos)
        << r.errors;
    if (fs::exists(bbs.job() / "tarvo.ptr")) {
      EXPECT_EQ(bbs.read(bbs.job() / "tarvo.ptr"), pointer_before) << "the pointer stays";
    }
    // The log belongs to section 8, and these runs stop in section 2 or 4.
    EXPECT_FALSE(fs::exists(bbs.job() / "tarvo.log"));
  }
}

// The run goes on; what it posts waits whole in the outbox, and the first run that finds
// the import file in order delivers it before anything of its own.
TEST(Outbox, AnImportFileThatCannotBeWrittenKeepsThePostingsForTheNextRun) {
  struct Case {
    const char* setting;
    const char* why;
  } cases[] = {
      {"", "error 52, Bad file name or number"},
      {"C:\\NOWHERE\\MAIL.IN", "error 76, Path not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    BbsTree bbs;
    // settings[7] is setting 8, the path of the import file. One case leaves it empty and the
    // other names a folder that does not exist.
    bbs.settings[7] = c.setting;
    bbs.write_settings();
    auto r = bbs.run();
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("All done. 73's..."), std::string::npos) << r.output;
    EXPECT_EQ(r.errors, std::string("tarvo: 1 message(s) of this run kept in the outbox C:\\TARVO\\"
                                    "TARVO.OUT (the import file: ") + c.why + ") for the next run\n");
    std::vector<std::string> waiting = parse_outbox(bbs.read(bbs.job() / "tarvo.out")).messages;
    ASSERT_EQ(waiting.size(), 1u);
    const std::string& kept = waiting[0];
    // 36 characters are the address line with its CR LF (19) and "TARVO Job Report " (17), which
    // ends just before the date. With the check for /EX at the end this shows that the message was
    // kept whole.
    EXPECT_EQ(kept.substr(0, 36), "SP QQ0SYS < TARVO\r\nTARVO Job Report ");
    EXPECT_EQ(kept.substr(kept.size() - 5), "/EX\r\n");

    // Puts a usable path back, so that the next run finds the import file in order and can deliver
    // what waits.
    bbs.settings[7] = "C:\\FBB\\MAIL\\MAIL.IN";
    bbs.write_settings();
    r = bbs.run();
    EXPECT_EQ(r.errors, "");
    std::string posted = bbs.read(bbs.import_file());
    // Compared without masking: the waiting report must arrive with its own date and times and not
    // be made anew. The second run's report follows directly after it.
    EXPECT_EQ(posted.substr(0, kept.size()), kept) << "the waiting report first, as it was";
    EXPECT_EQ(posted.substr(kept.size(), 36), "SP QQ0SYS < TARVO\r\nTARVO Job Report ");
    EXPECT_FALSE(fs::exists(bbs.job() / "tarvo.out"));
  }
}

// Opening a FIFO waits until another process opens the other end, and here none does. The job has
// to notice what kind of file it is and report error 75, or the run would hang.
TEST(ErrorTrap, FifosWhereTheJobReadsOrWritesEndTheRunWithError75) {
  struct Case {
    const char* what;
    std::function<fs::path(BbsTree&)> fifo;
    std::string notice;  // empty: nothing can be posted, it waits in the outbox
  } cases[] = {
      {"scan pointer file", [](BbsTree& b) { return b.job() / "tarvo.ptr"; },
       notice("75", "2", "tarvo.ptr")},
      {"message directory", [](BbsTree& b) { return b.dirmes(); },
       notice("75", "4", "C:\\FBB\\SYSTEM\\DIRMES.SYS")},
      {"mail import file", [](BbsTree& b) { return b.import_file(); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BbsTree bbs;
    fs::path fifo = c.fifo(bbs);
    // mkfifo fails when the name already exists, so the tree's own file goes first. Removing a
    // file that is not there is no error for fs::remove, which covers the import file.
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    auto r = bbs.run();
    EXPECT_EQ(r.status, 0);
    // Here the import file is itself the FIFO, so the test does not read it; it looks at standard
    // error and at the outbox, where the posting waits.
    if (c.notice.empty()) {
      EXPECT_NE(r.errors.find("(the import file: error 75, Path/File access error)"), std::string::npos)
          << r.errors;
      EXPECT_TRUE(fs::exists(bbs.job() / "tarvo.out"));
    } else {
      EXPECT_EQ(masked(bbs.read(bbs.import_file())), c.notice);
    }
  }
}

// Replaces one of the job's own files at a time by a symbolic link. The section is where the job
// first touches that file: the lock in 1, the pointer in 2, the part reference in 4, the log and
// the outbox in 8.
TEST(ErrorTrap, LinksInPlaceOfTheJobsOwnFilesEndTheRunWithError75NamingThem) {
  struct Case {
    const char* name;
    const char* section;
  } cases[] = {{"tarvo.lck", "1"}, {"tarvo.ptr", "2"}, {"tarvo.ref", "4"},
               {"tarvo.log", "8"}, {"tarvo.out", "8"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsTree bbs;
    fs::path target = bbs.root() / "victim";
    // The pointer's target holds a valid number, so that a job that followed the link would read
    // it without trouble and the error can come only from the link itself.
    std::string before = c.name == std::string("tarvo.ptr") ? " 0 \r\n" : "the host's own file\n";
    write_bytes(target, before);
    fs::remove(bbs.job() / c.name);
    fs::create_symlink(target, bbs.job() / c.name);
    auto r = bbs.run();
    EXPECT_EQ(r.status, 0);
    std::string posted = masked(bbs.read(bbs.import_file()));
    std::string expected = notice("75", c.section, c.name);
    // The notice is compared with the end of the import file, so other postings may stand before
    // it. The size is checked first because the subtraction below would wrap round on a shorter
    // text.
    ASSERT_GE(posted.size(), expected.size()) << posted;
    EXPECT_EQ(posted.substr(posted.size() - expected.size()), expected);
    EXPECT_EQ(bbs.read(target), before) << "the file the link names is never written";
    EXPECT_TRUE(fs::is_symlink(bbs.job() / c.name)) << "nor the link replaced";
  }
}

TEST(ErrorTrap, SettingNineNamingNoDirectory) {
  BbsTree bbs;
  // settings[8] is setting 9, the job's directory. The import file setting stays usable, so this
  // notice can be posted, unlike the one for a missing settings file.
  bbs.settings[8] = "C:\\NOWHERE";
  bbs.write_settings();
  auto r = bbs.run();
  // The part reference is read there before the scan: nothing is collected that its
  // senders could not be kept for.
  EXPECT_EQ(masked(bbs.read(bbs.import_file())), notice("76", "4", ""));
  EXPECT_EQ(r.output.find("(error trap:"), std::string::npos)
      << "the run never changes into setting 9, so the trap ends with the notice posted: " << r.output;
}

// A byte 0x1A in the last 128 bytes counts as the DOS end-of-file mark: it is cut off and the
// posting takes its place. In the third case the mark stands at offset 1 of 132 bytes and the last
// 128 begin at offset 4, so it is kept as text, and CR LF is added because the file does not end
// in a line end.
TEST(Posting, EndOfFileMarkAndAMissingImportFile) {
  struct Case {
    const char* what;
    std::optional<std::string> before;
    std::string kept;
  } cases[] = {
      {"missing file", std::nullopt, ""},
      {"mark within the last 128 bytes", "SP A < B\r\nT\r\n/EX\r\n\x1a", "SP A < B\r\nT\r\n/EX\r\n"},
      {"mark further back, no line end", "X\x1a" + std::string(130, 'y'), "X\x1a" + std::string(130, 'y') + "\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BbsTree bbs;
    if (c.before) write_bytes(bbs.import_file(), *c.before);
    bbs.run();
    std::string after = bbs.read(bbs.import_file());
    EXPECT_EQ(after.substr(0, c.kept.size()), c.kept);
    EXPECT_EQ(after.substr(c.kept.size(), 19), "SP QQ0SYS < TARVO\r\n");
    // The search starts after the kept text, which has a mark of its own in the third case. No new
    // mark may be written behind the posting.
    EXPECT_EQ(after.find('\x1a', c.kept.size()), std::string::npos);
    EXPECT_FALSE(fs::exists(bbs.mail() / "mail.lck"));
  }
}

TEST(DiskGuard, LowSpaceChangesNothingButTheImportFile) {
  BbsTree bbs;
  // settings[3] is setting 4, the least free space in KBytes. The value is far above what a disk
  // has, so the guard stops the run on whatever host the test uses.
  bbs.settings[3] = "99999999999999";
  bbs.write_settings();
  // A part waiting to be collected: if the scan ran in spite of the guard, the snapshots would
  // differ.
  bbs.add_message(805, "QQ1AB", " go_7+. 001 of 001 PICTURE.GIF  0020000\r\n");
  // Files that even a stopped run may touch: the import file takes the warning, and the other two
  // come with starting the job at all.
  auto left_out = [&](const fs::path& file) {
    return file == bbs.import_file() || file == bbs.errors_file() || file.filename() == "tarvo.lck";
  };
  auto before = snapshot(bbs, left_out);
  auto r = bbs.run();
  EXPECT_EQ(r.output, std::string(kBanner) + "\nChecking diskspace ...\n");
  EXPECT_NE(r.errors.find("tarvo: stopped in section 3: "), std::string::npos);
  EXPECT_NE(r.errors.find(" KBytes free, below the 99999999999999 of setting 4; the disk space "
                          "warning was posted to C:\\FBB\\MAIL\\MAIL.IN\n"),
            std::string::npos)
      << r.errors;
  EXPECT_EQ(snapshot(bbs, left_out), before);
  std::string posted = masked(bbs.read(bbs.import_file()));
  // The free space differs from host to host and may be printed with an exponent, as in 1.5E+08,
  // so a pattern takes the place of a fixed text. regex_match has to cover all of the import file,
  // which also rules out a second message.
  std::regex form(
      "SP QQ0SYS < TARVO\r\n\\*\\*\\* TARVO WARNING : DISK SPACE \\*\\*\\*\r\n\r\nHello Sysop,\r\n\r\n"
      "Error on MM-DD-YYYY HH:MM:SS\r\n"
      "Tarvo is disabled due to low disk space. \\( [0-9.]+(E\\+[0-9][0-9])? \\)\r\n/EX\r\n");
  EXPECT_TRUE(std::regex_match(posted, form)) << posted;
}

TEST(RunLock, ASecondRunWhileOneRunsEndsAtOnce) {
  BbsTree bbs;
  // The first run stops at the disk space warning and waits on its posting: the BBS
  // holds the import file's lock.
  write_bytes(bbs.mail() / "mail.lck", "");
  bbs.settings[3] = "99999999999999";
  bbs.write_settings();
  auto first = bbs.start();
  // The second run may start only after this line has appeared. Before it the first might not hold
  // the run lock yet, and the second could take it instead.
  ASSERT_TRUE(first->wait_for_output("Checking diskspace ...\n", BbsTree::kRunTimeout))
      << "the first run is past taking the run lock";
  auto second = bbs.run();
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.output, "TARVO is already running from this directory; this run ends.\n");
  // Releases the import file, so that the first run can post its warning and end.
  fs::remove(bbs.mail() / "mail.lck");
  auto ended = first->wait(BbsTree::kRunTimeout);
  EXPECT_EQ(ended.status, 0);
  std::string posted = bbs.read(bbs.import_file());
  // In the warning a slash occurs in /EX and nowhere else, the date being written with dashes. One
  // slash therefore means one message.
  EXPECT_EQ(std::count(posted.begin(), posted.end(), '/'), 1) << "one warning, from the first run";
  // A third run, after the first has ended, must get past the run lock; it may well stop at the
  // disk guard again, but not with the line of the second run.
  EXPECT_NE(bbs.run().output, second.output) << "the lock ends with the run that held it";
}

}  // namespace
}  // namespace tarvo::testing

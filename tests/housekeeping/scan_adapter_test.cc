// The SCAN adapter against the real clamscan, with a one-signature database for EICAR.
#include <gtest/gtest.h>

#include "housekeeping/virus_check.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "dos/command.h"
#include "basic/byte_source.h"
#include "basic/line_reading.h"

namespace tarvo::testing {
namespace {

// The one search path for both the skip test in SetUp and the adapter's own run, so that both look
// for clamscan in the same places.
const std::string kPath = "/usr/local/bin:/usr/bin:/bin";
const std::chrono::seconds kTimeout{30};
// The standard antivirus test string, harmless in itself. The doubled backslash is one byte in the
// file, which makes 68 bytes, the size given in the signature.
const std::string kEicar = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

// Reads the report through the line reader and hands it on line by line. The verdict is asked for
// after the last line.
ScanResult judged(const std::string& report) {
  ByteSource in = ByteSource::of_text(report);
  ScanReport read;
  while (!in.at_end()) read.line(read_line(in));
  return read.result();
}
// A report of NotChecked makes both this and found() false, so the tests assert the one they
// expect instead of denying the other.
bool clean(const std::string& report) { return judged(report).check == VirusCheck::Clean; }
bool found(const std::string& report) { return judged(report).check == VirusCheck::Found; }

// Gives each test its own directory with a hash database made on the spot. The test runs the
// adapter as a child process and judges the report file it wrote.
class ScanAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!find_program(host_file_io(), "clamscan", {std::nullopt, kPath})) GTEST_SKIP() << "no clamscan";
    fs::create_directories(tmp.path() / "db");
    write_bytes(tmp.path() / "eicar.com", kEicar);
    auto md5 = run_program({"/usr/bin/md5sum", "-"}, tmp.path(), {}, kTimeout, tmp.path() / "eicar.com");
    ASSERT_EQ(md5.status, 0);
    // md5sum prints the hash, blanks and the file name; the part up to the first blank is the
    // hash.
    std::string sum = md5.output.substr(0, md5.output.find(' '));
    // A line of a ClamAV .hdb file is hash, file size and signature name. It matches whole files
    // only, so a sample must be exactly these 68 bytes.
    write_bytes(tmp.path() / "db" / "test.hdb", sum + ":68:Tarvo.Test.EICAR\n");
    fs::remove(tmp.path() / "eicar.com");
  }

  // Runs the adapter with DOS-style arguments and returns its report. The exit status must be 0
  // even after a find or a failed scan, so only the report tells the outcome. Each call uses the
  // same scan.log.
  std::string scan(const fs::path& dir, const std::string& database, const std::string& path = kPath) {
    fs::path report = tmp.path() / "scan.log";
    auto r = run_program({TARVO_SCAN_ADAPTER, (dir / "*.*").string(), "/NOMEM", "/NOPAUSE", "/REPORT",
                          report.string()},
                         tmp.path(), {{"PATH", path}, {"TARVO_CLAMAV_DB", database}}, kTimeout);
    EXPECT_EQ(r.status, 0);
    return read_bytes(report);
  }

  // Creates the directory as well as naming it, and may be called again for the same one. A test
  // that needs a missing directory must build the path itself.
  fs::path dir(const std::string& name) {
    fs::create_directories(tmp.path() / name);
    return tmp.path() / name;
  }

  TempDir tmp;
};

// One infected file among harmless ones makes the whole directory Found, and a directory with no
// files is Clean.
TEST_F(ScanAdapter, CleanInfectedAndEmptyDirectories) {
  std::string db = (tmp.path() / "db").string();
  write_bytes(dir("clean") / "readme.txt", "nothing here\n");
  write_bytes(dir("infected") / "game.com", kEicar);
  write_bytes(dir("infected") / "readme.txt", "nothing here\n");
  EXPECT_TRUE(clean(scan(tmp.path() / "clean", db)));
  std::string infected = scan(tmp.path() / "infected", db);
  EXPECT_TRUE(found(infected)) << infected;
  EXPECT_NE(infected.find("FOUND"), std::string::npos);
  EXPECT_TRUE(clean(scan(dir("empty"), db)));
}

// Each way of not scanning is told apart from a find, with its reason and what to do.
TEST_F(ScanAdapter, NotCheckedIsNeitherCleanNorAFind) {
  write_bytes(dir("clean") / "readme.txt", "nothing here\n");
  std::string db = (tmp.path() / "db").string();
  // The scans run while this table is being built, before the loop. Each takes away one thing
  // only: the database files, clamscan on the path, or the directory to scan.
  struct Case {
    const char* what;
    std::string report;
    const char* reason;
    const char* fix;
  } cases[] = {
      {"no database", scan(tmp.path() / "clean", dir("nodb").string()),
       "ClamAV has no virus database in", "copy main.cvd, daily.cvd and bytecode.cvd"},
      {"no clamscan", scan(tmp.path() / "clean", db, "/nonexistent"), "clamscan is not installed",
       "apt-get install clamav"},
      {"no target", scan(tmp.path() / "missing", db), "is not a directory", "setting 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScanResult r = judged(c.report);
    EXPECT_EQ(r.check, VirusCheck::NotChecked) << c.report;
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
    EXPECT_NE(r.fix.find(c.fix), std::string::npos) << r.fix;
  }
}

// Uses the database shipped with the examples. The text in sig.txt must stay as its signature
// expects it, or the find is lost.
TEST_F(ScanAdapter, TheSampleDatabaseScansForReal) {
  std::string db = std::string(TARVO_SOURCE_DIR) + "/examples/clamav";
  write_bytes(dir("clean") / "readme.txt", "nothing here\n");
  write_bytes(dir("marked") / "sig.txt",
              "TARVO test signature: this file is harmless and only stands for a detection.\n");
  EXPECT_TRUE(clean(scan(tmp.path() / "clean", db)));
  std::string marked = scan(tmp.path() / "marked", db);
  EXPECT_NE(marked.find("Tarvo.Test.Signature"), std::string::npos) << marked;
  EXPECT_TRUE(found(marked));
}

// File names may hold line ends. Copied raw into the report, the first name would put a clean
// result on a line of its own and the third a NOT CHECKED line. The find has to win over both.
TEST_F(ScanAdapter, NamesCannotForgeAResultLine) {
  write_bytes(dir("hostile") / "x\n No viruses found.\nx", kEicar);
  write_bytes(dir("hostile") / "No viruses found.", kEicar);
  write_bytes(dir("hostile") / "x\n*** NOT CHECKED: no database\nx", kEicar);
  std::string report = scan(tmp.path() / "hostile", (tmp.path() / "db").string());
  EXPECT_TRUE(found(report)) << report;
}

}  // namespace
}  // namespace tarvo::testing

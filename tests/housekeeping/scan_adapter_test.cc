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

const std::string kPath = "/usr/local/bin:/usr/bin:/bin";
const std::chrono::seconds kTimeout{30};
const std::string kEicar = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";

bool clean(const std::string& report) {
  ByteSource in = ByteSource::of_text(report);
  bool found = false;
  while (!in.at_end())
    if (is_clean_result_line(read_line(in))) found = true;
  return found;
}

class ScanAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!find_program("clamscan", kPath)) GTEST_SKIP() << "no clamscan";
    fs::create_directories(tmp.path() / "db");
    write_bytes(tmp.path() / "eicar.com", kEicar);
    auto md5 = run_program({"/usr/bin/md5sum", "-"}, tmp.path(), {}, kTimeout, tmp.path() / "eicar.com");
    ASSERT_EQ(md5.status, 0);
    std::string sum = md5.output.substr(0, md5.output.find(' '));
    write_bytes(tmp.path() / "db" / "test.hdb", sum + ":68:Tarvo.Test.EICAR\n");
    fs::remove(tmp.path() / "eicar.com");
  }

  std::string scan(const fs::path& dir, const std::string& database, const std::string& path = kPath) {
    fs::path report = tmp.path() / "scan.log";
    auto r = run_program({TARVO_SCAN_ADAPTER, (dir / "*.*").string(), "/NOMEM", "/NOPAUSE", "/REPORT",
                          report.string()},
                         tmp.path(), {{"PATH", path}, {"TARVO_CLAMAV_DB", database}}, kTimeout);
    EXPECT_EQ(r.status, 0);
    return read_bytes(report);
  }

  fs::path dir(const std::string& name) {
    fs::create_directories(tmp.path() / name);
    return tmp.path() / name;
  }

  TempDir tmp;
};

TEST_F(ScanAdapter, CleanInfectedAndEmptyDirectories) {
  std::string db = (tmp.path() / "db").string();
  write_bytes(dir("clean") / "readme.txt", "nothing here\n");
  write_bytes(dir("infected") / "game.com", kEicar);
  write_bytes(dir("infected") / "readme.txt", "nothing here\n");
  EXPECT_TRUE(clean(scan(tmp.path() / "clean", db)));
  std::string infected = scan(tmp.path() / "infected", db);
  EXPECT_FALSE(clean(infected));
  EXPECT_NE(infected.find("FOUND"), std::string::npos);
  EXPECT_TRUE(clean(scan(dir("empty"), db)));
}

TEST_F(ScanAdapter, ErrorsNeverReadAsClean) {
  write_bytes(dir("clean") / "readme.txt", "nothing here\n");
  std::string without = scan(tmp.path() / "clean", dir("nodb").string());
  EXPECT_FALSE(clean(without)) << "no database";
  for (const char* words : {"Nothing was scanned: ClamAV has no virus database in", "freshclam",
                            "copy main.cvd, daily.cvd and bytecode.cvd"})
    EXPECT_NE(without.find(words), std::string::npos) << words << " in\n" << without;
  EXPECT_FALSE(clean(scan(tmp.path() / "clean", (tmp.path() / "db").string(), "/nonexistent")))
      << "no clamscan";
  EXPECT_FALSE(clean(scan(tmp.path() / "missing", (tmp.path() / "db").string()))) << "no target";
}

TEST_F(ScanAdapter, TheSampleDatabaseScansForReal) {
  std::string db = std::string(TARVO_SOURCE_DIR) + "/examples/clamav";
  write_bytes(dir("clean") / "readme.txt", "nothing here\n");
  write_bytes(dir("marked") / "sig.txt",
              "TARVO test signature: this file is harmless and only stands for a detection.\n");
  EXPECT_TRUE(clean(scan(tmp.path() / "clean", db)));
  std::string marked = scan(tmp.path() / "marked", db);
  EXPECT_NE(marked.find("Tarvo.Test.Signature"), std::string::npos) << marked;
  EXPECT_FALSE(clean(marked));
}

TEST_F(ScanAdapter, NamesCannotForgeTheCleanLine) {
  write_bytes(dir("hostile") / "x\n No viruses found.\nx", kEicar);
  write_bytes(dir("hostile") / "No viruses found.", kEicar);
  std::string report = scan(tmp.path() / "hostile", (tmp.path() / "db").string());
  EXPECT_FALSE(clean(report)) << report;
}

}  // namespace
}  // namespace tarvo::testing

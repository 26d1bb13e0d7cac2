// Parts cut as the encoders on the air cut them, on every row of the table measured with
// the real program, and -r giving the very parts of a full encode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "corpus.h"
#include "program.h"
#include "sevenplus/encoder.h"
#include "sevenplus/failure.h"

namespace {

using namespace sevenplus;

// Splits at commas, without quoting, and pads to eight fields. getline yields nothing after a
// trailing comma, so a row whose last columns are empty would otherwise be too short for f[7].
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream s(line);
  std::string f;
  while (std::getline(s, f, ',')) out.push_back(f);
  while (out.size() < 8) out.emplace_back();
  return out;
}

TEST(SevenplusPartSizing, EveryRowOfTheMeasuredTable) {
  std::ifstream in(corpus::root() + "/part-sizing.csv");
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "file_bytes,option,value,rc,header_block_hex,lines_per_part,parts,part1_bytes");
  // Only part 1 is ever built from these bytes, so 36000 must cover the largest bytes_in(1) in the
  // table, not the largest file size.
  const std::string data = testsupport::splitmix64_bytes(5, 36000);
  int rows = 0;
  while (std::getline(in, line)) {
    ++rows;
    SCOPED_TRACE(line);
    auto f = fields(line);
    const long size = std::stol(f[0]);
    // Converted on every row, whatever the option: an empty value column would throw here, outside
    // the try block, and end the test.
    const long value = std::stol(f[2]);
    EncodeOptions o;
    if (f[1] == "-sb") o.part_bytes = value;
    else if (f[1] == "-sp") o.parts = static_cast<int>(value);
    else o.lines_per_part = static_cast<int>(value);
    const int rc = std::stoi(f[3]);
    try {
      Layout l = layout(size, o);
      // Reached only when layout() accepted the row, so a row that expects a failure code stops
      // the test here. Rows that are refused go to the catch block, where the code must match.
      ASSERT_EQ(rc, 0);
      EXPECT_EQ(l.lines_per_part, std::stoi(f[5]));
      EXPECT_EQ(l.parts, std::stoi(f[6]));
      // Part 1 as it is written: its header field and its size on the disk.
      const PartMaker maker(l, "TEST.BIN", 0x2A4320A3, o);
      std::string part1 = maker.part_text(
          1, std::span(reinterpret_cast<const unsigned char*>(data.data()), static_cast<std::size_t>(l.bytes_in(1))));
      // Four hex digits at offset 40 of the header line, compared as text, so leading zeros and
      // letter case count too.
      EXPECT_EQ(part1.substr(40, 4), f[4]);
      EXPECT_EQ(part1.size(), std::stoul(f[7]));
    } catch (const Failure& e) {
      EXPECT_EQ(e.code(), rc) << e.what();
    }
  }
  // A table that was cut short would pass every check in the loop; the fixed count catches that.
  // Adjust it when rows are added.
  EXPECT_EQ(rows, 1402);
}

TEST(SevenplusPartSizing, TheProgramClampsToFiveHundredTwelveLines) {
  program::TempDir tmp;
  program::write_file(tmp.path() + "/BIG.BIN", testsupport::splitmix64_bytes(6, 60000));
  // Each option asks for parts longer than the limit. With -sp 1 the request is for a single part,
  // yet the header must say 001 of 002.
  for (const std::vector<std::string>& c : std::vector<std::vector<std::string>>{
           {"-sp", "1"}, {"-sb", "40000"}, {"-s", "600"}}) {
    SCOPED_TRACE(c[0] + " " + c[1]);
    // Without this, a run that wrote nothing would be judged by the part left over from the
    // previous option.
    std::filesystem::remove(tmp.path() + "/big.p01");
    EXPECT_EQ(program::run({SEVENPLUS_BINARY, "BIG.BIN", c[0], c[1], "-y"}, tmp.path(), "UTC"), 0);
    std::string p1 = corpus::read_file(tmp.path() + "/big.p01");
    EXPECT_EQ(p1.substr(0, 20), " go_7+. 001 of 002 B");
    // The second field is the line count in hex: 200 is 512.
    EXPECT_EQ(p1.substr(40, 8), "8000 200");
  }
}

TEST(SevenplusResend, ChosenPartsAreThoseOfTheFullEncode) {
  program::TempDir tmp;
  const std::string dir = tmp.path();
  program::write_file(dir + "/TEST.BIN", testsupport::splitmix64_bytes(7, 20500));
  ASSERT_EQ(program::run({SEVENPLUS_BINARY, "TEST.BIN", "-s", "20"}, dir, "UTC"), 0);
  auto full = program::files_in(dir);
  // Seventeen parts and TEST.BIN itself. The part number in a file name is hex, so part 10 is
  // test.p0a and part 17 is test.p11.
  ASSERT_EQ(full.size(), 18u);
  struct Case {
    std::string list;
    std::vector<std::string> parts;
  } cases[] = {
      {"2-3,5", {"test.p02", "test.p03", "test.p05"}},
      {"1", {"test.p01"}},
      {"17,10-11,11", {"test.p0a", "test.p0b", "test.p11"}},
  };
  // The last list is out of order and names part 11 twice, once in 10-11 and once alone; it must
  // still give just three files.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    for (const auto& [name, text] : full)
      if (name != "TEST.BIN") std::filesystem::remove(dir + "/" + name);
    EXPECT_EQ(program::run({SEVENPLUS_BINARY, "TEST.BIN", "-s", "20", "-r", c.list}, dir, "UTC"), 0);
    auto got = program::files_in(dir);
    EXPECT_EQ(got.size(), c.parts.size() + 1);
    // got[p] makes an empty entry for a part that was not written, so the comparison fails;
    // full.at(p) throws if the expected name itself is wrong.
    for (const auto& p : c.parts) EXPECT_EQ(got[p], full.at(p));
  }
  // One past the last of the 17 parts, which must be refused with exit code 1.
  EXPECT_EQ(program::run({SEVENPLUS_BINARY, "TEST.BIN", "-s", "20", "-r", "18", "-y"}, dir, "UTC"), 1);
}

}  // namespace

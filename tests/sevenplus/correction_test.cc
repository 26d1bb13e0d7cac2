// The sender's side: correction files for what an error report asks.
#include "sevenplus/correction.h"

#include <gtest/gtest.h>

#include "corpus.h"
#include "sevenplus/cor_reader.h"
#include "sevenplus/failure.h"

namespace {

using namespace sevenplus;

ErrorReport report(std::vector<DamagedPart> parts) {
  return ErrorReport{"TEST.ERR", "TEST.BIN", "", 138, 20000, std::move(parts), 0x2A4320A3};
}

TEST(SevenplusMakeCorrection, ServesEachLineOnceAndRefusesWhatTheFileLacks) {
  const std::string data = testsupport::splitmix64_bytes(8, 20000);
  // Lines listed twice, across rows or in one, are sent once.
  auto files = make_correction(report({{2, {5, 6, 5}}, {3, {46, 0, 46}}}), data, 0x2A4320A3, "test");
  ASSERT_EQ(files.size(), 1u);
  auto blocks = parse_corrections(files[0].text, 1000);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_TRUE(blocks[0].ok);
  std::vector<std::pair<int, int>> sent;
  for (const auto& l : blocks[0].lines) sent.emplace_back(l.part, l.line);
  // Lines keep the order in which the report first names them and are not sorted: 46 comes before
  // 0 in part 3, and the second 5 and second 46 are gone.
  EXPECT_EQ(sent, (std::vector<std::pair<int, int>>{{2, 5}, {2, 6}, {3, 46}, {3, 0}}));

  struct Case {
    const char* what;
    std::vector<DamagedPart> parts;
    std::string named;  // what the message must name
  } cases[] = {
      {"a part beyond the last", {{4, {0}}}, "part 4"},
      {"a line beyond the last part's end", {{3, {47}}}, "line 47 of part 3"},
      {"a line beyond a part's end", {{1, {138}}}, "line 138 of part 1"},
  };
  // The line cases sit one past the end: 47 where part 3 stops at 46, and 138 where part 1 stops
  // at 137. The message must name the place, since the exit code is the same for all of them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      make_correction(report(c.parts), data, 0x2A4320A3, "test");
      ADD_FAILURE() << "no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code(), kExitCorrupted);
      EXPECT_NE(std::string(f.what()).find(c.named), std::string::npos) << f.what();
    }
  }
}

}  // namespace

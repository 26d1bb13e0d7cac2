// Parts that never arrived: asked for line by line in the error report, answered by an
// ordinary correction file, and the file comes back whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "road.h"
#include "sevenplus/reports.h"

namespace {

namespace fs = std::filesystem;
using road::bytes;
using road::SevenplusRoad;

class LostParts : public SevenplusRoad {
 protected:
  // The correction files the sender made, moved into the parts directory as the job
  // stores them (upper case).
  void deliver_corrections(const std::string& stem) {
    for (const auto& [f, text] : files("sender"))
      if (f.starts_with(stem + ".c") && !f.ends_with(".err")) {
        std::string upper;
        for (char c : f) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        write("parts", upper, text);
        fs::remove(path("sender", f));
      }
  }
};

TEST_F(LostParts, EveryLineOfEveryLostPartIsAskedForAndTheCorrectionCompletesTheFile) {
  struct Case {
    const char* what;
    std::string name;          // the original's name
    std::size_t size;
    std::vector<std::string> options;
    std::string stem;          // of the part files
    std::vector<int> lost;
    std::vector<int> lines;    // how many lines each lost part has
    std::string decoded;       // the name the file comes back under
  } cases[] = {
      {"part 2 of 3 lost", "TEST.BIN", 20000, {}, "TEST", {2}, {138}, "TEST.BIN"},
      {"part 1 of 3 lost", "TEST.BIN", 20000, {}, "TEST", {1}, {138}, "TEST.BIN"},
      {"the last part lost", "TEST.BIN", 20000, {}, "TEST", {3}, {47}, "TEST.BIN"},
      {"parts 1 and 3 lost at once", "TEST.BIN", 20000, {}, "TEST", {1, 3}, {138, 47}, "TEST.BIN"},
      {"long name, part 2 lost", "a_rather_long_file_name.tar.gz", 12000, {}, "A_RATHER", {2}, {56},
       "a_rather_long_file_name.tar.gz"},
      // Only part 1 carries the long name: the report goes without it and the file comes
      // back under its 8.3 name.
      {"long name, part 1 lost", "a_rather_long_file_name.tar.gz", 12000, {}, "A_RATHER", {1}, {138},
       "A_RATHER.GZ"},
      {"-sp 3, part 3 lost", "SP.BIN", 5000, {"-sp", "3"}, "SP", {3}, {27}, "SP.BIN"},
      {"-s 512, the short last part lost", "BIG.BIN", 40000, {"-s", "512"}, "BIG", {2}, {134}, "BIG.BIN"},
      {"-s 512, the full first part lost", "BIG.BIN", 40000, {"-s", "512"}, "BIG", {1}, {512}, "BIG.BIN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto d : {"orig", "parts", "decoded", "sender"})
      for (const auto& [f, text] : files(d)) fs::remove_all(path(d, f));
    const std::string data = bytes(c.size, 11);
    send(c.name, data, c.options);
    char ext[8];
    for (int p : c.lost) {
      std::snprintf(ext, sizeof ext, ".P%02X", p);
      fs::remove(path("parts", c.stem + ext));
    }
    // The job runs the decoder on whatever part it has.
    std::string have = files("parts").begin()->first;
    std::string lower_stem;
    for (char ch : c.stem) lower_stem += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string err = lower_stem + ".err";

    auto parts = files("parts");
    EXPECT_EQ(decode(have), 2) << "without -lost a missing part is only reported";
    EXPECT_FALSE(files("decoded").count(err));

    ASSERT_EQ(decode(have, {"-y", "-k", "-lost"}), 11);
    EXPECT_EQ(files("parts"), parts);
    auto report = sevenplus::parse_error_report(read("decoded", err));
    ASSERT_TRUE(report.ok());
    ASSERT_EQ(report.report.parts.size(), c.lost.size());
    for (std::size_t i = 0; i < c.lost.size(); ++i) {
      std::vector<int> all(static_cast<std::size_t>(c.lines[i]));
      std::iota(all.begin(), all.end(), 0);
      EXPECT_EQ(report.report.parts[i].part, c.lost[i]);
      EXPECT_EQ(report.report.parts[i].lines, all) << "every line of the part, none beyond it";
    }
    const bool first_lost = c.lost.front() == 1;
    EXPECT_EQ(report.report.long_name, first_lost ? "" : c.name);

    correction_for(err, c.name, data);
    deliver_corrections(lower_stem);
    EXPECT_EQ(decode(c.stem + ".COR"), 0);
    EXPECT_EQ(read("decoded", c.decoded), data);
    EXPECT_FALSE(files("decoded").count(err));
    EXPECT_TRUE(files("parts").empty());
  }
}

TEST_F(LostParts, PartsAndDamageTogetherGoIntoOneReport) {
  const std::string data = bytes(20000, 12);
  send("TEST.BIN", data);
  fs::remove(path("parts", "TEST.P02"));
  garble("TEST.P03", 5);
  ASSERT_EQ(decode("TEST.P03", {"-lost"}), 11);
  auto report = sevenplus::parse_error_report(read("decoded", "test.err"));
  ASSERT_TRUE(report.ok());
  ASSERT_EQ(report.report.parts.size(), 2u);
  EXPECT_EQ(report.report.parts[0].lines.size(), 138u);
  EXPECT_EQ(report.report.parts[1].lines, std::vector<int>{5});
  correction_for("test.err", "TEST.BIN", data);
  deliver_corrections("test");
  EXPECT_EQ(decode("TEST.P01"), 0);
  EXPECT_EQ(read("decoded", "TEST.BIN"), data);
}

}  // namespace

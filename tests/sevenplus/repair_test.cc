/*
 * Damages code lines in known ways and checks which ones repair_code_line mends. Each good line is
 * encoded from seeded bytes, so a failure can be repeated, and its decoded form is the yardstick
 * for the repaired one. One wrong, lost or added character must be mended at every column; heavier
 * damage must give no result rather than a guess.
 */
#include "sevenplus/repair.h"

#include <gtest/gtest.h>

#include "corpus.h"
#include "support/splitmix64.h"

namespace sevenplus {
namespace {

std::string code_line(unsigned seed, int number) {
  std::string b = testsupport::splitmix64_bytes(seed, kLineBytes);
  return encode_code_line(std::span(reinterpret_cast<const unsigned char*>(b.data()), b.size()), number);
}

// A digit other than the one at `col`.
char other(char c, int step) { return static_cast<char>(digit_char((digit_value(static_cast<unsigned char>(c)) + step) % kDigitCount)); }

TEST(SevenplusRepair, MendsEveryOneCharacterChangeLossAndAddition) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const std::string good = code_line(seed, static_cast<int>(seed * 100));
    const CodeLine want = decode_code_line(good);
    for (std::size_t col = 0; col < kLineChars; ++col) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", column " + std::to_string(col + 1));
      std::string changed = good, blank = good, lost = good, added = good;
      // The step varies with the column, from 1 at column 0 to 21 at column 20, so different digit
      // errors are tried. A multiple of kDigitCount would give back the same character and test
      // nothing.
      changed[col] = other(good[col], 1 + static_cast<int>(col) % 200);
      blank[col] = ' ';
      lost.erase(col, 1);
      // The extra digit goes in before `col`, making the line one character too long, just as the
      // erased one is too short.
      added.insert(col, 1, other(good[col], 7));
      for (const std::string& bad : {changed, blank, lost, added}) {
        auto got = repair_code_line(bad);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->data, want.data);
        // The line number is compared as well, since correct data under a wrong number would land
        // in the wrong place.
        EXPECT_EQ(got->line_in_part, want.line_in_part);
      }
    }
  }
}

TEST(SevenplusRepair, LeavesWorseDamageAlone) {
  const std::string good = code_line(11, 41);
  std::string two = good, checks = good;
  two[5] = other(two[5], 3);
  two[20] = other(two[20], 9);
  // Both changes fall in the check characters and leave the data intact; even so the line must be
  // refused.
  checks[64] = other(checks[64], 1);
  checks[67] = other(checks[67], 1);
  struct Case {
    const char* what;
    std::string line;
  } cases[] = {
      {"two data characters", two},
      {"two check characters", checks},
      {"cut to 40 characters", good.substr(0, 40)},
      {"two characters lost", good.substr(2)},
      {"text", std::string(69, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(repair_code_line(c.line).has_value());
  }
}

}  // namespace
}  // namespace sevenplus

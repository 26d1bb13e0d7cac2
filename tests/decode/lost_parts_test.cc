/*
 * Checks how missing parts of a file are found and when its sender is asked for them, using
 * made-up directory entries and times and no real files. due_requests combines the record of a
 * file with the listing: the newest arrival and the last request both hold a new request back.
 * lost_part_wait supplies the waiting time from a setting, and starts_without_first_part picks the
 * part to decode from when the first is absent.
 */
#include <gtest/gtest.h>

#include "decode/lost_parts.h"

namespace tarvo {
namespace {

DirEntry entry(const std::string& name, std::time_t changed) {
  DirEntry e;
  e.name = name;
  e.changed = changed;
  return e;
}

constexpr int64_t kHour = 3600;

// Which files are due, and for which parts, from the record and the parts directory.
TEST(LostPartRequests, DueAfterTheWaitingTimeOncePerMissingSet) {
  // The waiting time runs from the newest part or correction file: with arrivals at 1000 and 2000,
  // a request is due at 2000 + 3600 = 5600 and not a second earlier. A request for the same parts
  // at 5000 blocks the next until 8600, but a changed set of missing parts may be asked for at
  // once.
  struct Case {
    const char* what;
    FileRecord file;
    std::vector<DirEntry> listing;
    int64_t now;
    // The part named is the lowest one present, whatever the order of the listing: P03 and P02 of
    // four parts give DATA.P02 and "01 04". Numbers are hexadecimal, so PCX is no part and its
    // time does not count.
    std::vector<std::string> due;  // part file and missing parts
  } cases[] = {
      {"a middle part missing, waited long enough", {"DATA", 3, {}, {"QQ1AB"}, 0, 0, ""},
       {entry("DATA.P01", 1000), entry("DATA.P03", 2000)}, 2000 + kHour, {"DATA.P01", "02"}},
      {"not before the waiting time", {"DATA", 3, {}, {"QQ1AB"}, 0, 0, ""},
       {entry("DATA.P01", 1000), entry("DATA.P03", 2000)}, 2000 + kHour - 1, {}},
      {"a correction is an arrival too", {"DATA", 3, {}, {"QQ1AB"}, 0, 0, ""},
       {entry("DATA.P01", 1000), entry("DATA.P03", 1000), entry("DATA.COR", 5000)}, 2000 + kHour, {}},
      {"the first and the last part missing", {"DATA", 4, {}, {"QQ1AB"}, 0, 0, ""},
       {entry("DATA.P03", 1000), entry("DATA.P02", 1000)}, 1000 + kHour, {"DATA.P02", "01 04"}},
      {"no part missing", {"DATA", 2, {}, {"QQ1AB"}, 0, 0, ""},
       {entry("DATA.P01", 1000), entry("DATA.P02", 1000)}, 1000 + 9 * kHour, {}},
      {"the parts' count never seen", {"DATA", 0, {}, {"QQ1AB"}, 0, 0, ""},
       {entry("DATA.P02", 1000)}, 1000 + 9 * kHour, {}},
      {"no part left in the parts directory", {"DATA", 3, {}, {"QQ1AB"}, 0, 0, ""},
       {entry("DATA.COR", 1000), entry("OTHER.P02", 1000)}, 1000 + 9 * kHour, {}},
      {"asked for the same parts within the waiting time", {"DATA", 3, {}, {"QQ1AB"}, 0, 5000, "02"},
       {entry("DATA.P01", 1000), entry("DATA.P03", 1000)}, 5000 + kHour - 1, {}},
      {"asked for the same parts a waiting time ago", {"DATA", 3, {}, {"QQ1AB"}, 0, 5000, "02"},
       {entry("DATA.P01", 1000), entry("DATA.P03", 1000)}, 5000 + kHour, {"DATA.P01", "02"}},
      {"asked for other parts", {"DATA", 3, {}, {"QQ1AB"}, 0, 5000, "02 03"},
       {entry("DATA.P01", 1000), entry("DATA.P03", 1000)}, 5000, {"DATA.P01", "02"}},
      {"names in any letter case; part 10 is P0A", {"data", 11, {}, {"QQ1AB"}, 0, 0, ""},
       {entry("DATA.P01", 1000), entry("DATA.P02", 1000), entry("DATA.P03", 1000), entry("DATA.P04", 1000),
        entry("DATA.P05", 1000), entry("DATA.P06", 1000), entry("DATA.P07", 1000), entry("DATA.P08", 1000),
        entry("DATA.P09", 1000), entry("DATA.P0B", 1000), entry("DATA.PCX", 9000)},
       1000 + kHour, {"DATA.P01", "0A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PartReference ref;
    ref.files = {c.file};
    std::vector<std::string> got;
    // Name and missing parts are put in one flat list, so a request too many or too few also shows
    // up as a difference.
    for (const LostPartRequest& r : due_requests(ref, c.listing, c.now, kHour)) {
      got.push_back(r.part_file);
      got.push_back(r.missing);
    }
    EXPECT_EQ(got, c.due);
  }
}

TEST(LostPartRequests, SettingThirteenInHours) {
  struct Case {
    const char* setting;
    int64_t seconds;
  } cases[] = {{"", 0}, {"0", 0}, {"abc", 0}, {"-3", 0}, {"24", 24 * kHour}, {"0.5", 1800}, {" 2 hours", 2 * kHour}};
  // The number at the start counts, fractions included, so "0.5" gives 1800 seconds and text
  // behind it is ignored. Text without a number and negative values give 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    RunState state;
    state.setting(Setting::LostPartHours) = c.setting;
    EXPECT_EQ(lost_part_wait(state), c.seconds);
  }
}

// A file without its first part is decoded from another when something came for it.
TEST(LostPartRequests, StartsWithoutAFirstPart) {
  PartReference ref;
  // Being listed here means that something new came for the file, without which it is not
  // considered.
  ref.pending = {{"NOFIRST", "QQ1AB"}, {"WITHFIRST", "QQ1AB"}};
  // P03 stands before P02 on purpose: the lowest part must be chosen, not the first one listed,
  // and the COR file is no part to start from.
  std::vector<DirEntry> listing = {entry("NOFIRST.P03", 1), entry("NOFIRST.P02", 1), entry("WITHFIRST.P01", 1),
                                   entry("WITHFIRST.P02", 1), entry("QUIET.P02", 1), entry("NOFIRST.COR", 1)};
  EXPECT_EQ(starts_without_first_part(ref, listing), std::vector<std::string>{"NOFIRST.P02"})
      << "QUIET got nothing new; WITHFIRST starts from its first part anyway";
}

}  // namespace
}  // namespace tarvo

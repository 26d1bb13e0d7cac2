/*
 * Lists files by a DOS pattern and checks the capital names and the MM-DD-YYYY dates that come
 * back. The files get fixed modification times first, and the listing runs from a separate empty
 * directory so that anything it left behind would show.
 */
#include "dos/file_list.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <algorithm>

#include "support/temp_dir.h"
#include "basic/text.h"

namespace tarvo {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Sets the access and modification times to noon local time, so that an hour's shift for summer
// time cannot move the file to another day. `tm` counts years from 1900 and months from 0.
void set_date(const fs::path& file, int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  std::time_t when = std::mktime(&t);
  struct utimbuf times{when, when};
  ::utime(file.c_str(), &times);
}

TEST(FileList, NamesInCapitalsWithTheirDates) {
  TempDir tmp;
  fs::create_directories(tmp.path() / "parts");
  fs::create_directories(tmp.path() / "decoded");
  struct Case {
    const char* name;
    int y, m, d;
    const char* date;
  } cases[] = {{"a.p01", 1999, 12, 31, "12-31-1999"},
               {"b.p01", 2000, 1, 1, "01-01-2000"},
               {"c.p01", 2001, 7, 5, "07-05-2001"}};
  for (const auto& c : cases) {
    write_bytes(tmp.path() / "parts" / c.name, "x");
    set_date(tmp.path() / "parts" / c.name, c.y, c.m, c.d);
  }
  write_bytes(tmp.path() / "parts" / "a.p02", "x");
  InDir in(tmp.path() / "decoded");
  FileSystem names;
  auto listed = list_files(names, dos_path(tmp.path() / "parts") / "*.P01");
  // The order of a listing is not fixed, so it is sorted to line up with the table, which is in
  // name order.
  std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  ASSERT_EQ(listed.size(), std::size(cases));
  for (size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(listed[i].name, tarvo::text::upper(cases[i].name));
    EXPECT_EQ(listed[i].date, cases[i].date);
  }
  // No match and no such directory both give an empty list, not an error.
  EXPECT_TRUE(list_files(names, "*.ERR").empty());
  EXPECT_TRUE(list_files(names, "C:\\NO\\SUCH\\DIR\\*.P01").empty());
  EXPECT_TRUE(fs::is_empty(tmp.path() / "decoded")) << "a listing is written nowhere";
}

}  // namespace
}  // namespace tarvo

/*
 * Checks how the settings file and the scan pointer are read, and how the pointer is saved,
 * against real files in a temporary directory. A test writes exact bytes, calls the reader or the
 * saver, closes the open files and compares the RunState or the bytes left on disk. Failures are
 * compared as the numbers error_of returns. The later tests follow a save more closely: a write
 * that fails, the order of sync and rename in the recorded I/O calls, and a symbolic link standing
 * where the pointer file belongs.
 */
#include <gtest/gtest.h>

#include "settings/scan_pointer.h"
#include "settings/settings_file.h"
#include "support/errors.h"
#include "support/file_size_limit.h"
#include "support/platform_fixture.h"
#include "support/recording_io.h"

namespace tarvo::testing {
namespace {

using Settings = std::array<std::string, 13>;

class SettingsTest : public PlatformTest {};

TEST_F(SettingsTest, PositionsCommentsAndBlanks) {
  struct Case {
    const char* what;
    std::string file;
    Settings settings;
  } cases[] = {
      {"comments take no position", "# head\r\nA\r\n# between\r\nB\r\n", {"A", "B"}},
      {"an empty line takes one", "A\r\n\r\nC\r\n", {"A", "", "C"}},
      {"blanks are kept; a blank before # makes a setting", " A \r\n #x\r\n", {" A ", " #x"}},
      {"LF line ends", "A\nB\n", {"A", "B"}},
      {"no line end on the last line", "A\r\nB", {"A", "B"}},
      {"comments only", "# a\r\n# b\r\n", {}},
      {"empty file", "", {}},
      {"twelve leave setting 13 empty", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", ""}},
      {"thirteen fill every position; a fourteenth is ignored",
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\n14\r\n",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(at("TARVO.CFG"), c.file);
    // A new RunState for each case: positions filled by an earlier, longer file would otherwise
    // show up where this case expects empty strings.
    RunState fresh;
    read_settings(fresh, p);
    files.close_all();
    EXPECT_EQ(fresh.settings, c.settings);
  }
  fs::remove(at("TARVO.CFG"));
  EXPECT_EQ(error_of([&] { read_settings(state, p); }), 53);
}

TEST_F(SettingsTest, ScanPointerReadAndSaved) {
  struct Case {
    const char* file;
    int32_t pointer;
    int error;
  } cases[] = {{" 805 \r\n", 805, 0}, {"123", 123, 0},  {"-5", -5, 0},  {" 7 trailing words\r\n", 7, 0},
               {"", 0, 62},         {"   ", 0, 62},   {"3000000000", 0, 6}};
  // A file with no number in it is error 62, not a pointer of 0, and 3000000000 is error 6 because
  // it is above the int32_t limit of 2147483647. On an error row the pointer column is not
  // compared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    write_bytes(at("tarvo.ptr"), c.file);
    RunState fresh;
    EXPECT_EQ(error_of([&] { read_scan_pointer(fresh, p); }), c.error);
    files.close_all();
    if (c.error == 0) {
      EXPECT_EQ(fresh.scan_pointer, c.pointer);
      EXPECT_EQ(fresh.start_pointer, c.pointer);
    }
  }
  state.setting(Setting::JobDir) = tmp.path().string();
  // The sign takes the first column, a blank for zero and above, and a blank and CRLF follow the
  // digits: 805 gives " 805 " but -5 gives "-5 ".
  for (auto [value, text] : {std::pair{805, " 805 \r\n"}, {0, " 0 \r\n"}, {-5, "-5 \r\n"}}) {
    save_scan_pointer(state, p, value);
    files.close_all();
    EXPECT_EQ(read_bytes(at("tarvo.ptr")), text);
    EXPECT_EQ(state.scan_pointer, value);
  }
}

TEST_F(SettingsTest, ScanPointerSaveThatFailsLeavesTheOldFile) {
  state.setting(Setting::JobDir) = tmp.path().string();
  write_bytes(at("tarvo.ptr"), " 0 \r\n");
  {
    // The new text is 7 bytes, so it cannot fit within 3. Closing happens inside the block, while
    // the limit object still exists, so bytes written only on close would meet it too.
    FileSizeLimit full(3);
    EXPECT_EQ(error_of([&] { save_scan_pointer(state, p, 805); }), 61);
    files.close_all();
  }
  EXPECT_EQ(read_bytes(at("tarvo.ptr")), " 0 \r\n") << "still read as 0 by the next run";
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1)
      << "no temporary file stays behind";
}

TEST_F(SettingsTest, ThePartsReachTheDiskBeforeThePointerMoves) {
  state.setting(Setting::JobDir) = tmp.path().string();
  write_bytes(at("tarvo.ptr"), " 0 \r\n");
  fs::create_directory(at("parts"));
  for (const char* part : {"parts\\one.p01", "parts\\one.p02"}) {
    files.open(1, part, Mode::Output);
    files.write_line(1, "part");
    files.close(1);
  }
  // Calls made while writing the parts are dropped, so the order checked below comes from the save
  // alone.
  io.calls.clear();
  save_scan_pointer(state, p, 805);
  auto order = io.only({IoCall::Syncfs, IoCall::Rename});
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], (IoRecord{IoCall::Syncfs, at("parts").string()}))
      << "one sync of the file system the parts went to, before the pointer moves";
  EXPECT_EQ(order[1].call, IoCall::Rename);
  EXPECT_EQ(read_bytes(at("tarvo.ptr")), " 805 \r\n");

  // The parts were synced by the save above, so they must not cause a second sync here, and
  // opening and closing an empty file must not count as a write.
  io.calls.clear();
  files.open(2, "tarvo.ref", Mode::Output);  // every scan's, empty when nothing came
  files.close(2);
  save_scan_pointer(state, p, 806);
  EXPECT_EQ(io.count(IoCall::Syncfs), 0) << "a scan that wrote nothing syncs nothing";
}

TEST_F(SettingsTest, ALinkInPlaceOfThePointerIsRefusedAndNamed) {
  state.setting(Setting::JobDir) = tmp.path().string();
  write_bytes(at("elsewhere"), " 7 \r\n");
  fs::create_symlink(at("elsewhere"), at("tarvo.ptr"));
  EXPECT_EQ(error_of([&] { read_scan_pointer(state, p); }), 75);
  EXPECT_EQ(state.current_item, "tarvo.ptr");
  // Cleared so that the next check proves the save sets the name itself and does not just find the
  // one the read left.
  state.current_item.clear();
  EXPECT_EQ(error_of([&] { save_scan_pointer(state, p, 805); }), 75);
  EXPECT_EQ(state.current_item, "tarvo.ptr");
  EXPECT_EQ(read_bytes(at("elsewhere")), " 7 \r\n") << "the file the link names is left alone";
  EXPECT_TRUE(fs::is_symlink(at("tarvo.ptr")));
}

}  // namespace
}  // namespace tarvo::testing

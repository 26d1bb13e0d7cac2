// The extraction reads a message once, in buffers, passing over many lines at a time: what it
// writes must be what a plain reading of the whole message, line by line, gives.
#include <gtest/gtest.h>

#include <map>

#include "basic/byte_source.h"
#include "basic/line_reading.h"
#include "scan/extraction.h"
#include "support/errors.h"
#include "support/platform_fixture.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using Written = std::map<std::string, std::string>;  // host file name -> bytes

// The rules stated on whole lines: the first line holding a marker word decides; a part is
// copied to the end, and the message's last line then may be a correction of its own.
// Keyed by the DOS names the files are opened by.
Written plainly(const std::string& message) {
  std::vector<std::string> lines;
  auto in = ByteSource::of_text(message);
  while (!in.at_end()) lines.push_back(read_line(in));
  auto rest = [&](size_t from) {
    std::string out;
    for (size_t i = from; i < lines.size(); ++i) out += lines[i] + "\r\n";
    return out;
  };
  Written w;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("go_") == std::string::npos) continue;
    size_t cor_from = i;
    std::string cor_line = lines[i];
    if (is_part_marker(lines[i])) {
      w[base_name_of(lines[i]) + ".P" + part_number_of(lines[i])] = rest(i);
      cor_from = lines.size() - 1;
      cor_line = lines.back().find("go_") == std::string::npos ? "" : lines.back();
    }
    if (is_correction_marker(cor_line)) w[correction_name_of(cor_line)] += rest(cor_from);
    if (is_part_marker(lines[i]) || is_correction_marker(lines[i])) break;
  }
  return w;
}

class ExtractionWhole : public testing::PlatformTest {
 protected:
  // Keyed by the host names the DOS names come to.
  Written on_host(const Written& by_dos_name) {
    Written w;
    for (const auto& [name, bytes] : by_dos_name)
      w[fs::path(names.file_path(testing::dos_path(at("parts")) / name, false).str()).filename().string()] = bytes;
    return w;
  }
  Written extracted(const std::string& message) {
    testing::error_of([&] { files.close_all(); });  // what a failed message left open
    fs::remove_all(at("parts"));
    fs::create_directory(at("parts"));
    names.after_command();
    testing::write_bytes(at("m_000805.mes"), message);
    state.setting(Setting::PartsDir) = at("parts").string();
    std::vector<Collected> found;
    extract_message(state, p, testing::dos_path(at("m_000805.mes")), "QQ1AB", found);
    Written w;
    for (auto& e : fs::directory_iterator(at("parts")))
      w[e.path().filename().string()] = testing::read_bytes(e.path());
    return w;
  }
};

// A literal's bytes, NULs included, without counting them by hand.
template <size_t N>
std::string with_nuls(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

TEST_F(ExtractionWhole, AsAPlainReadingOfTheWholeMessage) {
  const size_t buffer = ByteSource::kBufferSize;
  const std::string part = " go_7+. 002 of 004 PICTURE.GIF  0020000 0069 000 (7PLUS v2.2)";
  const std::string cor = " go_text. PICTURE.COR";
  auto filler = [](size_t size, const std::string& end) {
    std::string s;
    while (s.size() + 40 + end.size() < size) s += "an ordinary line of text, nothing else" + end;
    return s + std::string(size - s.size() - end.size(), 'x') + end;
  };
  struct Case {
    const char* what;
    std::string message;
  };
  const Case cases[] = {
      {"no marker", filler(3000, "\r\n")},
      {"a part after text", filler(3000, "\r\n") + "\r\n" + part + "\r\nbody\r\n"},
      {"underscores that start no marker", "my_file go _ go__ g_o\r\n" + part + "\nbody"},
      {"marker starts that are no markers", "see go_home\r\nand go_text. without a name\r\n" + part + "\r\n"},
      {"line ends of every kind", "a\rb\n\r\n" + part + "\rx\n\ny\r\r\nz"},
      {"NUL bytes inside the marker word", with_nuls("text\r\n go\0_7+. 001 of 001 NUL.TXT\r\nb\0ody\r\n")},
      {"a correction", filler(500, "\n") + cor + "\r\ncorrection body\r\n"},
      {"a part ending in a correction line", part + "\r\nbody\r\n" + cor},
      {"a part of one line", part},
      {"the end-of-file mark", part + "\r\nbody\x1a" + "after the mark\r\n"},
      {"a marker just past the first buffer", filler(buffer - 3, "\r\n") + "\r\n" + part + "\r\nbody\r\n"},
      {"a CR LF split by the buffer", filler(buffer - 1, "\r\n") + "\r\n" + part + "\r\n"},
      {"the marker word split by the buffer", filler(buffer - 2, "\n") + "\n" + part + "\n"},
      {"a line longer than the buffer, then a marker", std::string(3 * buffer, 'M') + "\r\n" + part + "\r\n"},
      {"a marker far out on a long line (no part number in its columns)", std::string(2 * buffer + 5, ' ') + part + "\r\nbody\r\n"},
      {"a long line holding the part", part + " " + std::string(3 * buffer, 'M') + "\r\nlast\r\n"},
      {"CR only, long", filler(3 * buffer, "\r") + part + "\r" + filler(2 * buffer, "\r")},
      {"a part of one line that is a correction too", part + cor},
      {"a long part of one line ending in a correction's words", part + std::string(3 * buffer, 'M') + cor},
      {"blanks before a long part line", std::string(40, ' ') + part + std::string(2 * buffer, 'M') + "\r\nend"},
      {"a long part line with NUL bytes in its name", std::string(" go_7+. 002 of 004 PIC\0TURE.GIF ", 33) +
                                                          std::string(2 * buffer, 'M') + "\r\nlast\r\n"},
      {"a path in a long part line's name", " go_7+. 002 of 004 ../X.GIF  0020000 " + std::string(2 * buffer, 'M')},
      {"lone LF lines after a part", part + "\nbody\n\nlast\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Written want, got;
    int want_error = testing::error_of([&] { want = on_host(plainly(c.message)); });
    EXPECT_EQ(testing::error_of([&] { got = extracted(c.message); }), want_error);
    if (want_error != 0) continue;
    EXPECT_FALSE(std::string(c.what) != "no marker" && want.empty()) << "the case shows nothing";
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace tarvo

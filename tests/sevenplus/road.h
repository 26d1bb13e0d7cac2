// A BBS and a sending station with the 7plus program between them, for the tests that
// run the whole road: encode, store as the job stores, decode, report, correct.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "corpus.h"
#include "program.h"

namespace road {

namespace fs = std::filesystem;

inline std::string bytes(std::size_t n, unsigned seed) {
  return testsupport::splitmix64_bytes(seed, n);
}

// A BBS with a parts directory and a directory of decoded files, and a sender who
// encodes files and makes correction files.
class SevenplusRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    for (auto d : {"orig", "parts", "decoded", "sender"}) fs::create_directory(dir(d));
  }
  std::string dir(const std::string& d) const { return tmp_.path() + "/" + d; }
  std::string path(const std::string& d, const std::string& name) const { return dir(d) + "/" + name; }
  std::string read(const std::string& d, const std::string& name) const {
    return corpus::read_file(path(d, name));
  }
  void write(const std::string& d, const std::string& name, const std::string& text) const {
    program::write_file(path(d, name), text);
  }
  std::map<std::string, std::string> files(const std::string& d) const { return program::files_in(dir(d)); }

  int sevenplus(const std::string& cwd, std::vector<std::string> args) const {
    args.insert(args.begin(), SEVENPLUS_BINARY);
    return program::run(args, dir(cwd), "UTC");
  }
  // Encodes `data` as `name` and stores the parts in parts/ under upper-case names, as
  // the job stores them from messages.
  void send(const std::string& name, const std::string& data, std::vector<std::string> args = {},
            std::chrono::hours older = {}) {
    write("orig", name, data);
    fs::last_write_time(path("orig", name), fs::last_write_time(path("orig", name)) - older);
    args.insert(args.begin(), name);
    args.push_back("-y");
    ASSERT_EQ(sevenplus("orig", args), 0);
    for (const auto& [f, text] : files("orig"))
      if (f != name) {
        std::string upper;
        for (char c : f) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        write("parts", upper, text);
        fs::remove(path("orig", f));
      }
  }
  // Changes three characters of code line `line` (0-based, counting code lines) of a part.
  void garble(const std::string& part, int line) {
    std::string t = read("parts", part);
    std::size_t at = 0;
    int skip = line + 1 + (part.ends_with("P01") || part.ends_with("7PL") ? 1 : 0);
    for (int i = 0; i < skip; ++i) at = t.find('\n', at) + 1;
    for (std::size_t col : {5, 20, 40}) t[at + col] = t[at + col] == '!' ? '#' : '!';
    write("parts", part, t);
  }
  int decode(const std::string& arg, std::vector<std::string> more = {"-y", "-k"}) const {
    more.insert(more.begin(), dir("parts") + "/" + arg);
    return sevenplus("decoded", more);
  }
  // The sender answers the error report in decoded/ with a correction file.
  std::string correction_for(const std::string& err, const std::string& original, const std::string& data) {
    write("sender", original, data);
    fs::last_write_time(path("sender", original), fs::last_write_time(path("orig", original)));
    write("sender", err, read("decoded", err));
    EXPECT_EQ(sevenplus("sender", {err, "-y"}), 0);
    return read("sender", err.substr(0, err.size() - 3) + "cor");
  }

  program::TempDir tmp_;
};

}  // namespace road

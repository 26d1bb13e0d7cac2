// Every encode step and every correction-file step of the golden corpus, run with our
// 7plus: the same exit code and the same files, byte for byte (by their sha256).
#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <regex>

#include "corpus.h"
#include "program.h"
#include "support/sha256.h"

namespace {

using testsupport::Json;

// The mtime of an input file: the original's, unless a prepare step since the previous
// run of the program gave the file another.
std::string mtime_of(const Json& m, std::size_t step, const std::string& name) {
  // Captures an ISO time such as 2001-02-03T04:05:06Z from the free text of a step; static, so the
  // pattern is built once.
  static const std::regex given("mtime ([0-9TZ:-]+)");
  // Walks back from the step just before this one, so the nearest prepare step wins. Testing
  // before decrementing keeps the unsigned index from wrapping, and step 0 has nothing to look at
  // and takes the original's time.
  for (std::size_t i = step; i-- > 0;) {
    const Json& s = m["steps"][i];
    if (s["kind"].str() == "7plus") break;
    std::smatch hit;
    const std::string& what = s["what"].str();
    // The name and the time must stand in the same description; a step that mentions the file
    // without a time is passed over and the search goes on.
    if (what.find(name) != std::string::npos && std::regex_search(what, hit, given)) return hit[1];
  }
  return m["original"]["mtime_utc"].str();
}

// An input marked as the original is generated again from its recipe; another is read from its
// stored path within the case.
std::string input_content(const std::string& case_name, const Json& m, const Json& f) {
  if (f.has("same_as_original") && f["same_as_original"].boolean()) return corpus::original(m);
  return corpus::case_file(case_name, f["stored"].str());
}

// Builds the step's "before" directories in a temporary place, runs the program there and compares
// the result with the "after" listing. The references and pointers taken below point into the
// manifest `m`, which therefore has to live until the end.
void check_step(const corpus::Step& r) {
  Json m = corpus::manifest(r.case_name);
  const Json& s = m["steps"][r.index];
  SCOPED_TRACE(r.case_name + " step " + s["id"].str() + ": " + s["what"].str());
  program::TempDir tmp;
  std::map<std::string, std::string> dirs;
  for (const auto& [dir, files] : s["before"].members()) {
    std::string path = tmp.path() + "/" + dir;
    std::filesystem::create_directory(path);
    // Kept by name because the command line, the working directory and the later comparison all
    // look the real path up here.
    dirs[dir] = path;
    for (const auto& f : files.items()) {
      std::string file = path + "/" + f["name"].str();
      program::write_file(file, input_content(r.case_name, m, f));
      // The time is set after the content, since writing the file would replace it with the
      // current time.
      std::time_t t = corpus::utc_time(mtime_of(m, r.index, f["name"].str()));
      utimbuf times{t, t};
      ASSERT_EQ(utime(file.c_str(), &times), 0);
    }
  }
  EXPECT_EQ(program::run(corpus::argv_of(s, SEVENPLUS_BINARY, dirs), dirs.at(s["cwd"].str()), s["env"]["TZ"].str()),
            s["rc"].integer());
  // Compared in both directions: a listed file must exist with its size and hash, and a file not
  // listed is a failure too. A missing one is reported and skipped, so the others are still
  // checked.
  for (const auto& [dir, files] : s["after"].members()) {
    SCOPED_TRACE("directory " + dir);
    auto got = program::files_in(dirs.at(dir));
    std::map<std::string, const Json*> want;
    for (const auto& f : files.items()) want[f["name"].str()] = &f;
    for (const auto& [name, f] : want) {
      auto it = got.find(name);
      if (it == got.end()) {
        ADD_FAILURE() << "missing " << name;
        continue;
      }
      EXPECT_EQ(it->second.size(), static_cast<std::size_t>((*f)["size"].integer())) << name;
      EXPECT_EQ(testsupport::sha256_hex(it->second), (*f)["sha256"].str()) << name;
    }
    for (const auto& [name, content] : got)
      EXPECT_TRUE(want.count(name)) << "unexpected file " << name;
  }
}

TEST(SevenplusCorpus, EveryEncodeStep) {
  auto steps = corpus::steps_in({"orig"});
  // Without a lower bound, an index that yields no steps would let the loop pass having run
  // nothing.
  ASSERT_GE(steps.size(), 40u);
  for (const auto& r : steps) check_step(r);
}

TEST(SevenplusCorpus, EveryCorrectionFileStep) {
  auto steps = corpus::steps_in({"sender"});
  ASSERT_GE(steps.size(), 15u);
  for (const auto& r : steps) check_step(r);
}

}  // namespace

namespace {

// Nobody is at the console to answer: without -y nothing already there is replaced.
TEST(SevenplusEncoder, KeepsExistingPartsWithoutY) {
  program::TempDir tmp;
  program::write_file(tmp.path() + "/TEST.BIN", std::string(100, 'x'));
  program::write_file(tmp.path() + "/test.7pl", "mine");
  // The refusal has its own exit code, 6, and the old content must survive it. The second run
  // differs only by -y and must replace that content.
  EXPECT_EQ(program::run({SEVENPLUS_BINARY, "TEST.BIN"}, tmp.path(), "UTC"), 6);
  EXPECT_EQ(program::files_in(tmp.path()).at("test.7pl"), "mine");
  EXPECT_EQ(program::run({SEVENPLUS_BINARY, "TEST.BIN", "-y"}, tmp.path(), "UTC"), 0);
  EXPECT_NE(program::files_in(tmp.path()).at("test.7pl"), "mine");
}

// A bad command line ends in 1 and leaves TEST.BIN alone in the directory, so it is refused before
// any output is made. OTHER.BIN does not exist either, yet two names still give 1; the code 2 is
// for a well-formed command whose input is missing.
TEST(SevenplusEncoder, RefusesBadCommandLines) {
  program::TempDir tmp;
  program::write_file(tmp.path() + "/TEST.BIN", std::string(100, 'x'));
  const std::vector<std::vector<std::string>> cases = {
      {"TEST.BIN", "-s", "0"},  {"TEST.BIN", "-s"}, {"TEST.BIN", "-s", "2", "-sp", "2"},
      {"TEST.BIN", "-q"}, {}, {"TEST.BIN", "OTHER.BIN"}, {"TEST.BIN", "-r", "2"}, {"TEST.BIN", "-r", "1-"},
      {"TEST.BIN", "-r", "x"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{SEVENPLUS_BINARY};
    argv.insert(argv.end(), c.begin(), c.end());
    std::string shown;
    for (const auto& a : c) shown += a + " ";
    SCOPED_TRACE(shown);
    EXPECT_EQ(program::run(argv, tmp.path(), "UTC"), 1);
    EXPECT_EQ(program::files_in(tmp.path()).size(), 1u);
  }
  EXPECT_EQ(program::run({SEVENPLUS_BINARY, "NOFILE.BIN"}, tmp.path(), "UTC"), 2);
}

}  // namespace

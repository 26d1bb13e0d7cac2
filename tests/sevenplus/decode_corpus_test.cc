// Every decode step and every correction applied in the golden corpus, run with our 7plus
// as the job runs it: the same decoded bytes, ERR bytes and exit codes.
//
// The real program deletes the parts under -k also when the file stays incomplete, and
// keeps the state of the file in work files (.7ix, .7mf) instead; ours keeps the parts
// and writes no work files. So each step runs on the state our decoder leaves: the work
// files are dropped, and where the corpus had them, the parts the real program had
// deleted are back in parts/. What follows from that is checked by rule:
//   - after an incomplete decode (rc 11, 16, 18, 2 ...) every file in parts/ is kept;
//   - after a complete decode with -k, parts/ is empty (a single part stored as NAME.P01
//     included), and no ERR file is left in decoded/;
//   - an ERR file is written for rc 11 and 16 only, with the corpus's bytes.
// Steps whose outcome our decoder changes on purpose are listed in kDiffers, each with
// the reason.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>

#include "corpus.h"
#include "program.h"
#include "support/sha256.h"

namespace {

using testsupport::Json;

struct Differs {
  const char* case_name;
  const char* step;
  int rc;
  const char* decoded;       // the file decoded/ then holds (the original), or nullptr
  const char* why;
  const char* replace = nullptr;  // "dir/name=stored path": that input differs too
};

const Differs kDiffers[] = {
    {"cor_split_c01", "11", 0, "SPLIT.BIN",
     "both correction blocks appended into one split.cor are applied; the real program reads only the first"},
    {"cor_split_c01", "15", 0, "SPLIT.BIN",
     "the first correction stays in parts/ after rc 16, so the job appends the second one to it",
     "parts/split.cor=steps/11/in/parts/split.cor"},
    {"enc_j_upl", "03", 0, "TEST.BIN",
     "a file holding all parts (one message carrying them) is decoded whole; the real program looks for test.p02"},
    {"flow_job_states", "20", 0, "TEST.BIN",
     "no work file is needed: the parts in parts/ are the state of the file, and the correction completes it"},
    {"flow_job_states", "22", 0, "TEST.BIN", "as step 20"},
    {"flow_job_states", "32", 0, "TEST.BIN",
     "a later part given as argument decodes the file; the real program encodes the part as a new file"},
};

const Differs* differs(const std::string& c, const std::string& step) {
  for (const auto& d : kDiffers)
    if (c == d.case_name && step == d.step) return &d;
  return nullptr;
}

bool work_file(const std::string& name) {
  return name.ends_with(".7ix") || name.ends_with(".7mf");
}

bool part_file(const std::string& name) {
  return name.ends_with(".7pl") || (name.size() > 4 && name.compare(name.size() - 4, 2, ".p") == 0);
}

bool err_file(const std::string& name) { return name.ends_with(".err"); }

// Parts exactly as the encoder wrote them are not stored twice in the project: our
// encoder makes them again (its own test holds them to the corpus's hashes).
class Encoded {
 public:
  const std::string& get(const std::string& case_name, const Json& m, const std::string& sha) {
    auto& files = cases_[case_name];
    if (files.empty()) {
      program::TempDir tmp;
      const Json& s = m["steps"][0];
      program::write_file(tmp.path() + "/" + m["original"]["name"].str(), corpus::original(m));
      std::vector<std::string> argv{SEVENPLUS_BINARY};
      for (std::size_t i = 1; i < s["argv"].size(); ++i) argv.push_back(s["argv"][i].str());
      std::time_t t = 981173106;  // 2001-02-03T04:05:06Z, the corpus's mtime
      std::string orig = tmp.path() + "/" + m["original"]["name"].str();
      timespec times[2] = {{t, 0}, {t, 0}};
      utimensat(AT_FDCWD, orig.c_str(), times, 0);
      if (program::run(argv, tmp.path(), "UTC") != 0) throw std::runtime_error("encoder failed");
      for (auto& [name, text] : program::files_in(tmp.path())) files[testsupport::sha256_hex(text)] = text;
    }
    auto it = files.find(sha);
    if (it == files.end()) throw std::runtime_error("the encoder did not make " + sha);
    return it->second;
  }

 private:
  std::map<std::string, std::map<std::string, std::string>> cases_;
};

Encoded encoded;

std::string content(const std::string& case_name, const Json& m, const Json& f) {
  if (f.has("same_as_original") && f["same_as_original"].boolean()) return corpus::original(m);
  const std::string stored = f["stored"].is_null() ? "" : f["stored"].str();
  if (stored.empty() || stored.starts_with("steps/01/out/orig/"))
    return encoded.get(case_name, m, f["sha256"].str());
  return corpus::case_file(case_name, stored);
}

bool has_work_files(const Json& listing) {
  for (const auto& [dir, files] : listing.members())
    for (const auto& f : files.items())
      if (work_file(f["name"].str())) return true;
  return false;
}

using Tree = std::map<std::string, std::map<std::string, std::string>>;  // dir -> name -> bytes

Tree files_of(const std::string& case_name, const Json& m, const Json& listing) {
  Tree t;
  for (const auto& [dir, files] : listing.members()) {
    t[dir];
    for (const auto& f : files.items())
      if (!work_file(f["name"].str())) t[dir][f["name"].str()] = content(case_name, m, f);
  }
  return t;
}

void run_step(const corpus::Step& r) {
  Json m = corpus::manifest(r.case_name);
  const Json& s = m["steps"][r.index];
  const std::string id = s["id"].str();
  const Differs* d = differs(r.case_name, id);
  SCOPED_TRACE(r.case_name + " step " + id + ": " + s["what"].str() + (d ? std::string(" -- differs: ") + d->why : ""));

  Tree before = files_of(r.case_name, m, s["before"]);
  if (has_work_files(s["before"])) {
    // The parts are still here that the real program deleted after the failed decode
    // which left those work files.
    for (std::size_t i = r.index; i-- > 0;) {
      const Json& p = m["steps"][i];
      if (p["kind"].str() != "7plus" || p["cwd"].str() != "decoded" || has_work_files(p["before"])) continue;
      Tree earlier = files_of(r.case_name, m, p["before"]);
      for (const auto& [name, text] : earlier["parts"])
        if (part_file(name)) before["parts"].emplace(name, text);
      break;
    }
  }
  if (d && d->replace) {
    std::string replacement = d->replace;
    auto slash = replacement.find('/'), eq = replacement.find('=');
    before[replacement.substr(0, slash)][replacement.substr(slash + 1, eq - slash - 1)] =
        corpus::case_file(r.case_name, replacement.substr(eq + 1));
  }
  before["parts"];
  before["decoded"];

  program::TempDir tmp;
  std::map<std::string, std::string> dirs;
  for (const auto& [dir, files] : before) {
    dirs[dir] = tmp.path() + "/" + dir;
    std::filesystem::create_directory(dirs[dir]);
    for (const auto& [name, text] : files) program::write_file(dirs[dir] + "/" + name, text);
  }
  const std::vector<std::string> argv = corpus::argv_of(s, SEVENPLUS_BINARY, dirs);
  const int want_rc = d ? d->rc : static_cast<int>(s["rc"].integer());
  EXPECT_EQ(program::run(argv, dirs["decoded"], s["env"]["TZ"].str()), want_rc);

  // What decoded/ must hold.
  std::map<std::string, std::string> want;
  std::map<std::string, std::string> want_mtime;
  if (d && d->decoded) {
    want[d->decoded] = corpus::original(m);
    want_mtime[d->decoded] = m["original"]["mtime_utc"].str();
  } else if (!d) {
    for (const auto& f : s["after"].has("decoded") ? s["after"]["decoded"].items() : std::vector<Json>{}) {
      const std::string name = f["name"].str();
      if (work_file(name) || (err_file(name) && want_rc != 11 && want_rc != 16)) continue;
      want[name] = content(r.case_name, m, f);
      if (f.has("mtime_utc")) want_mtime[name] = f["mtime_utc"].str();
    }
  }
  auto got = program::files_in(dirs["decoded"]);
  for (const auto& [name, text] : want) {
    auto it = got.find(name);
    if (it == got.end()) {
      ADD_FAILURE() << "decoded/" << name << " missing";
      continue;
    }
    EXPECT_TRUE(it->second == text) << "decoded/" << name << " differs";
    if (want_mtime.count(name)) {
      struct stat st {};
      stat((dirs["decoded"] + "/" + name).c_str(), &st);
      EXPECT_EQ(st.st_mtime, corpus::utc_time(want_mtime[name])) << name;
    }
  }
  for (const auto& [name, text] : got) EXPECT_TRUE(want.count(name)) << "unexpected decoded/" << name;

  // parts/: emptied by a complete decode under -k, else untouched.
  bool kill = std::find(argv.begin(), argv.end(), "-k") != argv.end();
  auto parts_now = program::files_in(dirs["parts"]);
  if (want_rc == 0 && kill) {
    for (const auto& [name, text] : parts_now) ADD_FAILURE() << "parts/" << name << " left after a complete decode";
  } else {
    EXPECT_EQ(parts_now, before["parts"]) << "parts/ changed";
  }
}

TEST(SevenplusDecodeCorpus, EveryDecodeAndCorrectionStep) {
  auto steps = corpus::steps_in({"decoded"});
  ASSERT_GE(steps.size(), 70u);
  for (const auto& r : steps) run_step(r);
}

}  // namespace

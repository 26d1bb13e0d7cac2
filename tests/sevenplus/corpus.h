// Access to the copy of the 7PLUS golden corpus under tests/data/7plus-corpus: files of a
// case, its manifest, and its originals regenerated from their SplitMix64 recipe.
#pragma once

#include <algorithm>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/json.h"
#include "support/splitmix64.h"

namespace corpus {

inline std::string root() { return SEVENPLUS_CORPUS; }

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string case_file(const std::string& name, const std::string& rel) {
  return read_file(root() + "/" + name + "/" + rel);
}

inline testsupport::Json manifest(const std::string& name) {
  return testsupport::Json::parse(case_file(name, "manifest.json"));
}

// The original of a case, made from its recipe.
inline std::string original(const testsupport::Json& m) {
  const auto& r = m["original"]["recipe"];
  return testsupport::splitmix64_bytes(static_cast<std::uint64_t>(r["seed"].integer()),
                                       static_cast<std::size_t>(r["size"].integer()));
}

// A step of a case: its place in the case's manifest.
struct Step {
  std::string case_name;
  std::size_t index;
};

// The 7plus steps of every case that run in one of the directories `cwds`.
inline std::vector<Step> steps_in(const std::vector<std::string>& cwds) {
  std::vector<Step> out;
  testsupport::Json index = testsupport::Json::parse(read_file(root() + "/index.json"));
  for (const auto& c : index["cases"].items()) {
    testsupport::Json m = manifest(c["case"].str());
    for (std::size_t i = 0; i < m["steps"].size(); ++i) {
      const testsupport::Json& s = m["steps"][i];
      if (s["kind"].str() != "7plus") continue;
      if (std::find(cwds.begin(), cwds.end(), s["cwd"].str()) != cwds.end())
        out.push_back({c["case"].str(), i});
    }
  }
  return out;
}

// The command line of a step, `binary` first, with every "{dir}" replaced by its path.
inline std::vector<std::string> argv_of(const testsupport::Json& step, const std::string& binary,
                                        const std::map<std::string, std::string>& dirs) {
  std::vector<std::string> argv{binary};
  for (std::size_t i = 1; i < step["argv"].size(); ++i) {
    std::string a = step["argv"][i].str();
    for (const auto& [dir, path] : dirs) {
      std::string key = "{" + dir + "}";
      for (auto at = a.find(key); at != std::string::npos; at = a.find(key)) a.replace(at, key.size(), path);
    }
    argv.push_back(a);
  }
  return argv;
}

// A manifest's "2001-02-03T04:05:06Z".
inline std::time_t utc_time(const std::string& iso) {
  std::tm tm{};
  if (!strptime(iso.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm)) throw std::runtime_error("bad time " + iso);
  return timegm(&tm);
}

// Lines of a part file without their LF.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

}  // namespace corpus

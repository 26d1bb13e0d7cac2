// Access to the copy of the 7PLUS golden corpus under tests/data/7plus-corpus: files of a
// case, its manifest, and its originals regenerated from their SplitMix64 recipe.
#pragma once

#include <fstream>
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

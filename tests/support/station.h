// The sending station of the correction road: its own disk, its own 7plus, and what it
// reads in the messages the BBS sends it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/bbs_tree.h"

namespace tarvo::testing {

// A file as a station posts it: BBS headers, the text, a signature; CR LF throughout.
inline std::string posted(const std::string& from, const std::string& subject, const std::string& text) {
  return "From: " + from + " @ QQ0BBS.#TEST.EU\r\nTo:   7PLUS @ EU\r\nSubj: " + subject +
         "\r\n\r\nHello all.\r\n\r\n" + crlf(text) + "\r\n73 de " + from + "\r\n";
}

// The ERR file's lines as the sender receives them in the error report.
inline std::string err_lines_of(const std::string& report) {
  std::string from = "QQ0BBS @ QQ0BBS\r\n\r\n", to = "\r\n73's from QQ0BBS_BBS\r\n";
  size_t at = report.find(from);
  if (at == std::string::npos) return "";
  at += from.size();
  return report.substr(at, report.find(to, at) - at);
}

// The original file and the project's 7plus, on a disk of its own.
class Station {
 public:
  std::filesystem::path dir() const { return dir_.path(); }
  int sevenplus(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{TARVO_CODEC};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, dir(), sanitizer_settings(), std::chrono::seconds(30)).status;
  }
  std::string read(const std::string& name) const { return read_bytes(dir() / name); }

 private:
  TempDir dir_;
};

}  // namespace tarvo::testing

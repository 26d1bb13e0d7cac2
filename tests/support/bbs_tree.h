// A BBS laid out on a temporary directory tree, and runs of the real tarvo binary on it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarvo::testing {

// Drive C is the tree's root: C:\FBB\SYSTEM\DIRMES.SYS, C:\FBB\MAIL\MAILn\, the job in
// C:\TARVO with its parts in C:\TARVO\PARTS and decoded files in C:\TARVO\DECODED.
// Host names are in lower case, as LinFBB writes them.
class BbsTree {
 public:
  explicit BbsTree(int record_length = 194);

  fs::path root() const { return dir_.path(); }
  fs::path job() const { return root() / "tarvo"; }
  fs::path parts() const { return job() / "parts"; }
  fs::path decoded() const { return job() / "decoded"; }
  fs::path mail() const { return root() / "fbb" / "mail"; }
  fs::path dirmes() const { return root() / "fbb" / "system" / "dirmes.sys"; }
  fs::path import_file() const { return mail() / "mail.in"; }
  fs::path log() const { return root() / "commands.log"; }

  // Settings 1 to 12; write_settings() puts them into tarvo.cfg.
  std::vector<std::string> settings;
  void write_settings();
  void set_pointer(const std::string& content);

  // A directory record, and the message file for it unless body is null.
  void add_record(char kind, int64_t number, const std::string& sender);
  void add_message(int64_t number, const std::string& sender, const std::string& body,
                   char kind = 'P');

  struct Result {
    int status = -1;
    std::string output;
  };
  Result run(const std::map<std::string, std::string>& env = {}) const;

  std::string read(const fs::path& file) const { return read_bytes(file); }

 private:
  TempDir dir_;
  int record_length_;
};

// A file of the project's test data (tests/data), byte for byte.
std::string test_data(const std::string& name);
// LF line ends made CR LF, as the job writes every line.
std::string crlf(const std::string& lf_text);

// Dates, times and free kilobytes replaced by fixed marks, so whole outputs can be compared.
std::string masked(const std::string& text);

}  // namespace tarvo::testing

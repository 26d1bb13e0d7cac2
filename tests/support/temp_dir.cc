/*
 * Makes and clears test files on the real disk: TempDir owns a directory until its scope ends, the
 * free functions make, read and age files, and InDir moves the process elsewhere and back. Declare
 * an InDir after the TempDir it enters, so that it leaves before the tree is removed.
 */
#include "support/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tarvo::testing {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tarvo-test-XXXXXX").string();
  // mkdtemp writes the final name over the XXXXXX, so it needs a writable, NUL-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  // Passing ec drops filesystem errors instead of throwing them out of the destructor.
  std::error_code ec;
  // Tests make files read-only; give the owner write access back so they can go.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void write_bytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void append_bytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << bytes;
}

// A file that cannot be opened gives an empty string, just as an empty one does.
std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void age_file(const fs::path& file, int days) {
  auto when = std::chrono::system_clock::now() - std::chrono::hours(24 * days);
  time_t t = std::chrono::system_clock::to_time_t(when);
  struct utimbuf times{t, t};
  ::utime(file.c_str(), &times);
}

InDir::InDir(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
InDir::~InDir() { fs::current_path(saved_); }

}  // namespace tarvo::testing

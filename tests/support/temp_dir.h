// A temporary directory for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

#include "dos/dos_path.h"
#include "host/host_path.h"

namespace tarvo::testing {

namespace fs = std::filesystem;

// A place of the test as the job takes it: a host path, or a DOS name (a full host path
// with slashes is one).
inline HostPath host_path(const fs::path& p) { return HostPath(p.string()); }
inline DosPath dos_path(const fs::path& p) { return DosPath(p.string()); }

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_bytes(const fs::path& file, const std::string& bytes);
void append_bytes(const fs::path& file, const std::string& bytes);
std::string read_bytes(const fs::path& file);
// Sets a file's last-change time to the given number of days before now.
void age_file(const fs::path& file, int days);

// Runs the code with the process's current directory set to dir.
class InDir {
 public:
  explicit InDir(const fs::path& dir);
  ~InDir();

 private:
  fs::path saved_;
};

}  // namespace tarvo::testing

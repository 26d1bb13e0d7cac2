// Least privilege on Linux: Landlock for the file system, a seccomp filter against network
// sockets, no new privileges. The programs the job starts run inside it, and so does the
// job once it knows its directories.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "host/handles.h"

namespace tarvo {

enum class Access {
  Read,       // read files and list directories
  Execute,    // read, and run what lies there
  ReadWrite,  // read, write, create, rename and delete what lies beneath
  WriteFile,  // write (and empty) this one existing file
};

struct Grant {
  std::string path;  // host path; one that does not exist grants nothing
  Access access;
  bool fresh = false;  // made for one program (its report, its scratch): never taken from RuleSources
};

// The Landlock ABI the running kernel offers: 0 when it has none or it is switched off.
int landlock_abi();

// Where the programs' libraries, their loader's cache and the time zone lie, read and run.
std::vector<Grant> system_grants();

// Where the virus scanner reads its database (TARVO_CLAMAV_DB, else /var/lib/clamav) and
// its configuration (/etc/clamav).
std::vector<std::string> virus_database_dirs();

// The files and directories the rules of a run's programs name, each opened once: a run
// starts a decoder for every first part, each with the same rules. A path keeps the file
// it named when first opened, as the job's own confinement, which every program is also
// inside, holds it from the start.
class RuleSources {
 public:
  struct Source {
    UniqueFd fd;  // none: the path names nothing
    bool directory = false;
  };
  // None when the path could not be looked at (no descriptor left, an interrupted call):
  // a ruleset made without it would shut the program out of a directory it must reach,
  // and the next program tries again.
  const Source* of(const std::string& path);

 private:
  std::unordered_map<std::string, Source> opened_;
};

// A Landlock ruleset made before the fork, so the child has only system calls left to make.
class Ruleset {
 public:
  // No ruleset (valid() false) when the kernel has no Landlock. The grants that are not
  // fresh are opened through sources when given.
  explicit Ruleset(const std::vector<Grant>& grants, RuleSources* sources = nullptr);
  bool valid() const { return static_cast<bool>(fd_); }
  int abi() const { return abi_; }
  int fd() const { return fd_.get(); }

 private:
  UniqueFd fd_;
  int abi_ = 0;
};

// In the child between fork and exec (only system calls, nothing that allocates): no new
// privileges, no network sockets, the ruleset when it is valid, and read access to the
// child's own /proc entry, which loaders and sanitizers read. False, with errno, when a
// step failed; the caller must not exec then. A job that has confined itself passes its
// no_new_privs and socket filter on to the child, which needs no second filter.
bool enter_confinement(const Ruleset& ruleset) noexcept;

// The same for the job itself; false when the kernel has no Landlock (the rest holds).
bool confine_self(const std::vector<Grant>& grants);

// One line for --check and the job log: which protection is in force for the programs.
std::string protection_text();

}  // namespace tarvo

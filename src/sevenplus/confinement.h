// 7plus confines itself before it reads a byte of its input: with Landlock (Linux 5.13 and
// later) it may then only read and write in the current directory and in the directories
// of its arguments, read the time zone and its own /proc entry (which sanitizer builds
// read), and reach no network. Parts and correction files
// come from strangers; a fault in the decoder must not be able to write anywhere else.
// Where the kernel has no Landlock it runs as before.
#pragma once

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sevenplus {

namespace landlock {

// The kernel's interface; the system's headers may know fewer of its versions.
struct RulesetAttr {
  uint64_t fs, net, scoped;
};
struct PathBeneath {
  uint64_t allowed;
  int32_t parent_fd;
} __attribute__((packed));

#ifndef SYS_landlock_create_ruleset
#define SYS_landlock_create_ruleset 444
#define SYS_landlock_add_rule 445
#define SYS_landlock_restrict_self 446
#endif

inline void allow(int ruleset, const std::string& path, uint64_t rights) {
  int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    // execute, write, read and truncate are the only rights a file itself can carry
    if (!S_ISDIR(st.st_mode)) rights &= (1ULL << 0) | (1ULL << 1) | (1ULL << 2) | (1ULL << 14);
    PathBeneath rule{rights, fd};
    ::syscall(SYS_landlock_add_rule, ruleset, 1, &rule, 0);
  }
  ::close(fd);
}

}  // namespace landlock

inline void confine_to_arguments(int argc, char** argv) {
  long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, 1U);
  if (abi <= 0) return;
  uint64_t all = (1ULL << 13) - 1;
  if (abi >= 2) all |= 1ULL << 13;  // refer
  if (abi >= 3) all |= 1ULL << 14;  // truncate
  if (abi >= 5) all |= 1ULL << 15;  // ioctl on devices
  landlock::RulesetAttr attr{all, (1ULL << 0) | (1ULL << 1), (1ULL << 0) | (1ULL << 1)};
  size_t size = abi >= 6 ? 24 : abi >= 4 ? 16 : 8;
  int ruleset = static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, size, 0));
  if (ruleset < 0) return;
  // read file, read dir, write file, remove file, make file, refer, truncate
  const uint64_t read = (1ULL << 2) | (1ULL << 3);
  const uint64_t write = read | (1ULL << 1) | (1ULL << 5) | (1ULL << 8) | (1ULL << 13) | (1ULL << 14);
  std::vector<std::string> dirs{"."};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.empty() || a[0] == '-') continue;
    struct stat st;
    if (::stat(a.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      dirs.push_back(a);
      continue;
    }
    auto slash = a.find_last_of('/');
    dirs.push_back(slash == std::string::npos ? "." : slash == 0 ? "/" : a.substr(0, slash));
  }
  for (const auto& d : dirs) landlock::allow(ruleset, d, write & all);
  for (const char* zone : {"/etc/localtime", "/usr/share/zoneinfo", "/proc/self/"})
    landlock::allow(ruleset, zone, read);
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0) ::syscall(SYS_landlock_restrict_self, ruleset, 0);
  ::close(ruleset);
}

}  // namespace sevenplus

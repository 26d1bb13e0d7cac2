// Landlock rulesets, the socket filter and no_new_privs, with the kernel's ABI asked first.
#include "host/confinement.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "host/environment.h"

namespace tarvo {

namespace {

// The kernel's interface, spelt out here: the system's headers may be older than the
// kernel (they know ABI 2 where the kernel offers 11).
struct RulesetAttr {
  uint64_t handled_access_fs;
  uint64_t handled_access_net;  // ABI 4
  uint64_t scoped;              // ABI 6
};
struct PathBeneathAttr {
  uint64_t allowed_access;
  int32_t parent_fd;
} __attribute__((packed));

constexpr unsigned kCreateRulesetVersion = 1U << 0;
constexpr int kRulePathBeneath = 1;

constexpr uint64_t kExecute = 1ULL << 0;
constexpr uint64_t kWriteFile = 1ULL << 1;
constexpr uint64_t kReadFile = 1ULL << 2;
constexpr uint64_t kReadDir = 1ULL << 3;
constexpr uint64_t kRemoveDir = 1ULL << 4;
constexpr uint64_t kRemoveFile = 1ULL << 5;
constexpr uint64_t kMakeDir = 1ULL << 7;
constexpr uint64_t kMakeReg = 1ULL << 8;
constexpr uint64_t kRefer = 1ULL << 13;     // ABI 2
constexpr uint64_t kTruncate = 1ULL << 14;  // ABI 3
constexpr uint64_t kIoctlDev = 1ULL << 15;  // ABI 5
constexpr uint64_t kNetBindTcp = 1ULL << 0;
constexpr uint64_t kNetConnectTcp = 1ULL << 1;
constexpr uint64_t kScopeAbstractUnix = 1ULL << 0;
constexpr uint64_t kScopeSignal = 1ULL << 1;
// The rights that apply to a file rather than to a directory's entries.
constexpr uint64_t kFileRights = kExecute | kWriteFile | kReadFile | kTruncate | kIoctlDev;

#ifndef SYS_landlock_create_ruleset
#define SYS_landlock_create_ruleset 444
#define SYS_landlock_add_rule 445
#define SYS_landlock_restrict_self 446
#endif

uint64_t handled_fs(int abi) {
  uint64_t all = (1ULL << 13) - 1;  // ABI 1: execute to make a symbolic link
  if (abi >= 2) all |= kRefer;
  if (abi >= 3) all |= kTruncate;
  if (abi >= 5) all |= kIoctlDev;
  return all;
}

uint64_t rights_of(Access access, int abi) {
  uint64_t r = 0;
  switch (access) {
    case Access::Read: r = kReadFile | kReadDir; break;
    case Access::Execute: r = kReadFile | kReadDir | kExecute; break;
    case Access::ReadWrite:
      r = kReadFile | kReadDir | kWriteFile | kTruncate | kRemoveFile | kMakeReg | kMakeDir |
          kRemoveDir | kRefer;
      break;
    case Access::WriteFile: r = kWriteFile | kTruncate; break;
  }
  return r & handled_fs(abi);
}

// A path that does not exist, or is shut to the job, grants nothing and is no failure.
bool grants_nothing(int error) { return error == ENOENT || error == ENOTDIR || error == EACCES; }

bool add_rule_on(int ruleset, int fd, bool directory, uint64_t rights) noexcept {
  if (!directory) rights &= kFileRights;
  PathBeneathAttr rule{rights, fd};
  return rights == 0 || ::syscall(SYS_landlock_add_rule, ruleset, kRulePathBeneath, &rule, 0) == 0;
}

// The path a rule is added on, opened and looked at: no descriptor when it grants nothing;
// false when it could not be looked at.
bool open_source(const char* path, RuleSources::Source& source) noexcept {
  source.fd = UniqueFd(::open(path, O_PATH | O_CLOEXEC));
  if (!source.fd) return grants_nothing(errno);
  struct stat st;
  if (::fstat(source.fd.get(), &st) != 0) return false;
  source.directory = S_ISDIR(st.st_mode);
  return true;
}

// Adds one rule on a path opened for it alone.
bool add_rule(int ruleset, const char* path, uint64_t rights) noexcept {
  RuleSources::Source source;
  bool ok = open_source(path, source) && (!source.fd || add_rule_on(ruleset, source.fd.get(), source.directory, rights));
  int saved = errno;
  source.fd.reset();
  errno = saved;
  return ok;
}

// Network sockets refused with EACCES; a process of another architecture (a 32-bit
// program, with other system call numbers) gets no system call at all.
#if defined(__x86_64__)
constexpr uint32_t kArch = AUDIT_ARCH_X86_64;
constexpr uint32_t kX32Bit = 0x40000000;
#elif defined(__aarch64__)
constexpr uint32_t kArch = AUDIT_ARCH_AARCH64;
constexpr uint32_t kX32Bit = 0;
#endif

bool refuse_sockets() noexcept {
#if defined(__x86_64__) || defined(__aarch64__)
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, ~kX32Bit),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EACCES),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
  return ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter, 0, 0) == 0;
#else
  return true;  // no filter for this architecture: Landlock's network rules alone
#endif
}

// Set once the job runs with no_new_privs and the socket filter: its children inherit both.
bool self_filtered = false;

bool filter_process() noexcept {
  if (self_filtered) return true;
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && refuse_sockets();
}

}  // namespace

int landlock_abi() {
  static const int abi = [] {
    long offered = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, kCreateRulesetVersion);
    return offered > 0 ? static_cast<int>(offered) : 0;
  }();
  return abi;
}

std::vector<Grant> system_grants() {
  return {{"/usr", Access::Execute},           {"/lib", Access::Execute},
          {"/lib64", Access::Execute},         {"/lib32", Access::Execute},
          {"/bin", Access::Execute},           {"/sbin", Access::Execute},
          {"/etc/ld.so.cache", Access::Read},  {"/etc/ld.so.preload", Access::Read},
          {"/etc/localtime", Access::Read},    {"/dev/null", Access::Read},
          {"/dev/null", Access::WriteFile},    {"/dev/zero", Access::Read},
          {"/dev/urandom", Access::Read}};
}

std::vector<std::string> virus_database_dirs() {
  return {host_environment().variable("TARVO_CLAMAV_DB").value_or("/var/lib/clamav"), "/etc/clamav"};
}

const RuleSources::Source* RuleSources::of(const std::string& path) {
  auto known = opened_.find(path);
  if (known != opened_.end()) return &known->second;
  Source source;
  if (!open_source(path.c_str(), source)) return nullptr;
  return &opened_.emplace(path, std::move(source)).first->second;
}

Ruleset::Ruleset(const std::vector<Grant>& grants, RuleSources* sources) {
  int abi = landlock_abi();
  if (abi == 0) return;
  RulesetAttr attr{handled_fs(abi), kNetBindTcp | kNetConnectTcp,
                   kScopeAbstractUnix | kScopeSignal};
  size_t size = abi >= 6 ? sizeof attr : abi >= 4 ? offsetof(RulesetAttr, scoped)
                                                  : offsetof(RulesetAttr, handled_access_net);
  UniqueFd fd(static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, size, 0)));
  if (!fd) return;
  for (const Grant& g : grants) {
    uint64_t rights = rights_of(g.access, abi);
    if (sources && !g.fresh) {
      // as when a rule cannot be added: no ruleset of its own, the job's confinement holds
      const RuleSources::Source* source = sources->of(g.path);
      if (!source || (source->fd && !add_rule_on(fd.get(), source->fd.get(), source->directory, rights))) return;
    } else if (!add_rule(fd.get(), g.path.c_str(), rights)) {
      return;
    }
  }
  fd_ = std::move(fd);
  abi_ = abi;
}

bool enter_confinement(const Ruleset& ruleset) noexcept {
  if (!filter_process()) return false;
  if (!ruleset.valid()) return true;
  // Opened here, not in the parent: /proc/self is the child's own entry only now.
  if (!add_rule(ruleset.fd(), "/proc/self/", kReadFile | kReadDir)) return false;
  return ::syscall(SYS_landlock_restrict_self, ruleset.fd(), 0) == 0;
}

bool confine_self(const std::vector<Grant>& grants) {
  Ruleset ruleset(grants);
  if (!filter_process()) return false;
  self_filtered = true;
  if (!enter_confinement(ruleset)) return false;
  return ruleset.valid();
}

std::string protection_text() {
  int abi = landlock_abi();
  if (abi == 0)
    return "Protection: no Landlock in this kernel; programs run with no_new_privs, limits, "
           "no network sockets";
  return "Protection: Landlock ABI " + std::to_string(abi) +
         "; programs run confined to their directories with no_new_privs, limits, no network";
}

}  // namespace tarvo

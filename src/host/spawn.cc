// fork and exec with everything the child must not inherit taken away first.
#include "host/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "basic/error.h"
#include "host/environment.h"
#include "host/host_error.h"
#include "host/regular_file.h"

extern char** environ;

namespace tarvo {

namespace {

// What the child tells the parent through a close-on-exec pipe when it cannot exec.
struct ChildFailure {
  int step;
  int error;
};

[[noreturn]] void child_fails(int pipe_fd, int step) noexcept {
  ChildFailure f{step, errno};
  ssize_t ignored = ::write(pipe_fd, &f, sizeof f);
  (void)ignored;
  ::_exit(127);
}

void set_limit(int resource, uint64_t soft, uint64_t hard) noexcept {
  rlimit r{static_cast<rlim_t>(soft), static_cast<rlim_t>(hard)};
  ::setrlimit(resource, &r);
}

// Between fork and exec: only system calls on what the parent prepared.
[[noreturn]] void child(const SpawnRequest& q, char* const* argv, char* const* env, int report,
                        const sigset_t& ignored) noexcept {
  ::setpgid(0, 0);  // its own group: a stop takes everything it started with it
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // exec puts every handled signal back to its default; an ignored one it keeps, and an
  // ignored SIGXFSZ must not pass.
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s)
    if (sigismember(&ignored, s) == 1) ::sigaction(s, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  int in = ::open("/dev/null", O_RDONLY);
  if (in < 0 || ::dup2(in, 0) < 0) child_fails(report, 1);
  int out = q.output_fd;
  if (q.stdout_file) {
    out = ::open(q.stdout_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0) child_fails(report, 1);
  }
  int err = q.output_fd >= 0 ? q.output_fd : ::open("/dev/null", O_WRONLY);
  if (out < 0) out = err;
  if (::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) child_fails(report, 1);
  if (q.ruleset && !enter_confinement(*q.ruleset)) child_fails(report, 2);
  // Everything else is closed, but the pipe that tells a failed exec: two calls where the
  // kernel has close_range, else one close for every number a descriptor may have.
  auto close_from_to = [](unsigned from, unsigned to) {
    if (from > to) return;
    if (::syscall(SYS_close_range, from, to, 0) == 0) return;
    rlimit files{};
    unsigned last = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                        ? static_cast<unsigned>(std::min<rlim_t>(files.rlim_cur, 1u << 20))
                        : 1u << 20;
    for (unsigned fd = from; fd <= to && fd < last; ++fd) ::close(static_cast<int>(fd));
  };
  const unsigned keep = static_cast<unsigned>(report);
  if (keep < 3) {
    close_from_to(3, ~0u);
  } else {
    close_from_to(3, keep - 1);
    close_from_to(keep + 1, ~0u);
  }
  if (q.limits.cpu_seconds) set_limit(RLIMIT_CPU, q.limits.cpu_seconds, q.limits.cpu_seconds + 1);
  if (q.limits.file_bytes) set_limit(RLIMIT_FSIZE, q.limits.file_bytes, q.limits.file_bytes);
  if (q.limits.memory_bytes) set_limit(RLIMIT_AS, q.limits.memory_bytes, q.limits.memory_bytes);
  set_limit(RLIMIT_CORE, 0, 0);  // no core file of a stranger's data
  ::execve(q.program.c_str(), argv, env);
  child_fails(report, 3);
}

// The signals the job ignores, as it was started: it ignores none of its own, it only
// handles some, so they are asked once.
const sigset_t& ignored_signals() {
  static const sigset_t ignored = [] {
    sigset_t set;
    sigemptyset(&set);
    for (int s = 1; s < NSIG; ++s) {
      struct sigaction now;
      if (::sigaction(s, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN)
        sigaddset(&set, s);
    }
    return set;
  }();
  return ignored;
}

struct Pipe {
  int fd[2] = {-1, -1};
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
};

// Waits for the child, the wall-clock limit at most; true when it ended in time.
bool wait_in_time(pid_t pid, uint64_t seconds) {
  if (seconds == 0) return true;
  UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  if (!pidfd) return true;  // an old kernel: the CPU limit alone
  int64_t left_ms = static_cast<int64_t>(seconds) * 1000;
  timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  while (left_ms > 0) {
    pollfd p{pidfd.get(), POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left_ms, 60000)));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    left_ms = static_cast<int64_t>(seconds) * 1000 - spent;
  }
  return false;
}

}  // namespace

Limits lowered_to_own(Limits wanted) {
  auto lower = [](int resource, uint64_t value) {
    rlimit own{};
    if (::getrlimit(resource, &own) != 0 || own.rlim_cur == RLIM_INFINITY) return value;
    uint64_t cur = static_cast<uint64_t>(own.rlim_cur);
    return value == 0 ? value : std::min(value, cur);
  };
  Limits l = wanted;
  l.cpu_seconds = lower(RLIMIT_CPU, wanted.cpu_seconds);
  l.file_bytes = lower(RLIMIT_FSIZE, wanted.file_bytes);
  l.memory_bytes = lower(RLIMIT_AS, wanted.memory_bytes);
  // A program may wait on its disk, but not for ever: four times its CPU time.
  if (l.cpu_seconds) l.wall_seconds = std::max<uint64_t>(4 * l.cpu_seconds, 10);
  return l;
}

SpawnOutcome spawn_and_wait(const SpawnRequest& q) {
  std::vector<std::string> argv_text = q.argv, env_text = q.env;
  std::vector<char*> argv, env;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);

  const sigset_t& ignored = ignored_signals();
  Pipe report;
  if (::pipe2(report.fd, O_CLOEXEC) != 0)
    fail(errno == EMFILE || errno == ENFILE ? Error::OutOfMemory : Error::IllegalFunctionCall);
  pid_t pid = ::fork();
  if (pid < 0) fail(errno == ENOMEM || errno == EAGAIN ? Error::OutOfMemory : Error::IllegalFunctionCall);
  if (pid == 0) child(q, argv.data(), env.data(), report.fd[1], ignored);
  ::close(report.fd[1]);
  report.fd[1] = -1;

  ChildFailure failure{0, 0};
  ssize_t got;
  while ((got = ::read(report.fd[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  bool killed = false;
  if (got <= 0 && !wait_in_time(pid, q.limits.wall_seconds)) {
    ::kill(-pid, SIGKILL);
    killed = true;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::kill(-pid, SIGKILL);  // nothing it started runs on after it
  if (got == static_cast<ssize_t>(sizeof failure))
    fail(failure.error == ENOMEM || failure.error == EAGAIN ? Error::OutOfMemory
                                                            : Error::IllegalFunctionCall);

  SpawnOutcome o;
  if (WIFEXITED(status)) {
    o.status = WEXITSTATUS(status);
    return o;
  }
  o.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (killed)
    o.stop = Stop::WallTime;
  else if (o.signal == SIGXCPU || (o.signal == SIGKILL && q.limits.cpu_seconds))
    o.stop = Stop::CpuTime;
  else if (o.signal == SIGXFSZ)
    o.stop = Stop::FileSize;
  else
    o.stop = Stop::Signal;
  return o;
}

std::vector<std::string> clean_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string v = *e;
    std::string name = v.substr(0, v.find('='));
    bool kept = name == "TZ" || name == "LANG" || name.rfind("LC_", 0) == 0 ||
                name.rfind("TARVO_", 0) == 0 ||
                (name.size() > 11 && name.compare(name.size() - 11, 11, "SAN_OPTIONS") == 0);
    if (name == "PATH") {
      // The same entries the program search takes: a relative one would name the
      // directory of strangers' files the program runs in.
      std::string path, entry;
      for (char ch : v.substr(5) + ":") {
        if (ch != ':') {
          entry += ch;
          continue;
        }
        if (!entry.empty() && entry[0] == '/') path += (path.empty() ? "" : ":") + entry;
        entry.clear();
      }
      env.push_back("PATH=" + path);
    } else if (kept) {
      env.push_back(v);
    }
  }
  if (std::none_of(env.begin(), env.end(), [](const std::string& v) { return v.rfind("PATH=", 0) == 0; }))
    env.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
  for (const auto& x : extra) env.push_back(x);
  return env;
}

TempDirectory::TempDirectory(const std::string& parent) {
  std::string pattern = parent + "/tarvo-tmp.XXXXXX";
  if (!::mkdtemp(pattern.data())) fail_host(errno, Error::PathNotFound);
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// Dated at the epoch: any write or truncation by the program dates it now, so a report it
// wrote empty is told from one it never touched.
void create_empty_file(const std::string& host_path) {
  IoFd fd = open_regular_file(host_file_io(), HostPath(host_path), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                              LastLink::Refuse);
  if (!fd) fail_host(errno, Error::PathNotFound);
  timespec epoch[2] = {{0, 0}, {0, 0}};
  if (::futimens(fd.get(), epoch) != 0) fail_host(errno);
}

void remove_if_untouched(const std::string& host_path) {
  struct stat st;
  if (::lstat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 &&
      st.st_mtim.tv_sec == 0 && st.st_mtim.tv_nsec == 0)
    ::unlink(host_path.c_str());
}

std::string search_path() {
  return host_environment().variable("PATH").value_or("");
}

UniqueFd output_buffer() {
  UniqueFd fd(static_cast<int>(::syscall(SYS_memfd_create, "program-output", MFD_CLOEXEC)));
  if (!fd) fd = UniqueFd(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  return fd;
}

std::string output_tail(int fd, size_t limit) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return "";
  size_t size = static_cast<size_t>(st.st_size);
  size_t from = size > limit ? size - limit : 0;
  std::string bytes(size - from, '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(from + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace tarvo

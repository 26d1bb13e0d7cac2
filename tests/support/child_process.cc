/*
 * Starts a program with fork and execve, gathers its output through a pipe and makes sure that it
 * is reaped. The constructor leaves the parent holding the pipe's read end, and read_some() is the
 * one place that moves bytes from it into output_. wait_for_output() and wait() both loop over
 * read_some() against a steady-clock deadline, so output seen by the first is still in the result
 * of the second. wait() reaps the program and sets reaped_; without that the destructor kills the
 * group and reaps it.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace tarvo::testing {

namespace {

// The pointers lead into the strings themselves, so the vector must outlive them and stay
// unchanged. The null at the end is how execve finds the end of a list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A deadline that has passed gives 0, because poll takes a negative time as waiting without limit.
// Parts of a millisecond are dropped: 0.4 ms left is 0.
int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                           const Environment& env, const std::filesystem::path& stdin_file,
                           const std::filesystem::path& stderr_file) {
  if (argv.empty()) throw std::invalid_argument("no program to run");
  // Everything the child needs is made before fork: after it, only async-signal-safe calls.
  std::vector<std::string> args = argv, vars;
  for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
  std::vector<char*> arg_pointers = pointers(args), var_pointers = pointers(vars);
  std::string where = dir.string(), input = stdin_file.string(), errors = stderr_file.string();

  int pipe_fds[2];
  // Close-on-exec drops the pipe's original descriptors at execve; the copies that dup2 makes on 1
  // and 2 do not carry the flag and stay open.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  // A constructor that throws gets no destructor call, so both ends are closed by hand.
  if (pid_ < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    throw std::runtime_error("fork failed");
  }
  if (pid_ == 0) {
    ::setpgid(0, 0);
    // Opened before chdir, so a relative stdin_file counts from the parent's directory, while
    // stderr_file below counts from dir. Status 126 means that this preparation failed, 127 that
    // execve did.
    int in = ::open(input.c_str(), O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(pipe_fds[1], 1) < 0 || ::dup2(pipe_fds[1], 2) < 0 ||
        ::chdir(where.c_str()) != 0)
      ::_exit(126);
    // If the parent had no descriptor 0, open may return 0 itself, and closing it would take the
    // program's input away.
    if (in != 0) ::close(in);
    if (!errors.empty()) {
      int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err < 0 || ::dup2(err, 2) < 0) ::_exit(126);
      if (err != 2) ::close(err);
    }
    ::execve(arg_pointers[0], arg_pointers.data(), var_pointers.data());
    ::_exit(127);
  }
  // Set from both sides, so the group exists before either one goes on.
  ::setpgid(pid_, pid_);
  ::close(pipe_fds[1]);
  // The parent's write end had to be closed first: while it is open, read_some() can never see the
  // end of the output.
  out_ = pipe_fds[0];
}

ChildProcess::~ChildProcess() {
  if (!reaped_) {
    kill_group();
    int status;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (out_ >= 0) ::close(out_);
}

// The negative number addresses the whole group, whose id is the program's own pid.
void ChildProcess::kill_group() { ::kill(-pid_, SIGKILL); }

void ChildProcess::signal(int number) { ::kill(pid_, number); }

// Nothing covers both a passed deadline and an interrupted call, so callers check the time
// themselves. A read error other than EINTR counts as End, and after End each further call returns
// End at once.
ChildProcess::Read ChildProcess::read_some(std::chrono::steady_clock::time_point deadline) {
  if (out_ < 0) return Read::End;
  pollfd p{out_, POLLIN, 0};
  int ready = ::poll(&p, 1, milliseconds_until(deadline));
  if (ready <= 0) return Read::Nothing;
  char buffer[4096];
  ssize_t n = ::read(out_, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return Read::Nothing;
  if (n <= 0) {
    ::close(out_);
    out_ = -1;
    return Read::End;
  }
  output_.append(buffer, static_cast<size_t>(n));
  return Read::Data;
}

// The search covers everything collected so far, so text that arrived before the call counts, even
// with a timeout of 0.
bool ChildProcess::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (output_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline || read_some(deadline) == Read::End)
      return false;
  }
  return true;
}

ChildProcess::Result ChildProcess::wait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  Result r;
  while (std::chrono::steady_clock::now() < deadline && read_some(deadline) != Read::End) {
  }
  // Its output closes when the program ends. Until it is reaped its process group cannot
  // be reused, so the kill below reaches only what it started.
  for (;;) {
    // With WNOHANG, waitid also returns 0 when nothing has ended yet; si_pid, zeroed here, tells
    // the two apart. WNOWAIT leaves the program unreaped.
    siginfo_t info{};
    int rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
    if (rc == 0 && info.si_pid == pid_) break;
    if (rc < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      r.timed_out = true;
      break;
    }
    ::poll(nullptr, 0, 5);
  }
  kill_group();
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  // Bytes may still be in the pipe after the kill. A deadline of now takes them without waiting.
  while (read_some(std::chrono::steady_clock::now()) == Read::Data) {
  }
  r.status = !r.timed_out && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.output = output_;
  return r;
}

ChildProcess::Result run_program(const std::vector<std::string>& argv,
                                 const std::filesystem::path& dir, const Environment& env,
                                 std::chrono::milliseconds timeout,
                                 const std::filesystem::path& stdin_file,
                                 const std::filesystem::path& stderr_file) {
  ChildProcess child(argv, dir, env, stdin_file, stderr_file);
  ChildProcess::Result r = child.wait(timeout);
  if (r.timed_out)
    ADD_FAILURE() << argv[0] << " still ran after " << timeout.count() << " ms and was killed";
  return r;
}

Environment sanitizer_settings() {
  Environment env;
  // A variable that is not set is left out, not passed on as empty.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) env[name] = v;
  return env;
}

}  // namespace tarvo::testing

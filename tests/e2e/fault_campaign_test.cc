// The job on a failing machine: strace kills it at sampled system calls of every kind it
// makes, or fails such a call with the errors a disk, a file system or a quota gives.
// After each run and after a clean run behind it, every message the runs made is in the
// import file exactly once, whole, at a line start and addressed as it was made, and the
// scan pointer is the old one or the new one.
//
// TARVO_FAULT_CAMPAIGN=all tries every call of every kind instead of a sample (long: an
// hour or more); TARVO_FAULT_CAMPAIGN=<n> takes n calls of each kind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <set>

#include "bbsmail/outbox.h"
#include "support/bbs_tree.h"

namespace tarvo::testing {
namespace {

constexpr const char* kStrace = "/usr/bin/strace";

// Messages an earlier run left waiting, each to reach the import file exactly once.
const std::vector<std::string>& waiting_messages() {
  static const std::vector<std::string> m{"SP QQ0SYS < TARVO\r\nwaiting one\r\n/EX\r\n",
                                          "SP QQ5XY < QQ0BBS\r\nwaiting two\r\nbody\r\n/EX\r\n"};
  return m;
}

// The run that is failed: a part the decoder cannot complete (an error report), a
// correction file for it, a part it decodes, a plain message, two messages waiting in the
// outbox, and the job report. Its sysop is QQ0SYS; the clean run behind it has QQ9SYS,
// so whose notice is whose stays plain.
struct StandardRun {
  BbsTree bbs;
  Environment env;
  std::string old_pointer = "0\r\n";

  StandardRun() {
    bbs.add_message(101, "QQ1AB", " go_7+. 001 of 001 ONE.GIF  0001000\r\nline\r\n");
    bbs.add_message(102, "QQ2CD", "Here is the correction.\r\n go_text. ONE.COR\r\ncorrection line\r\n");
    bbs.add_message(103, "QQ3EF", "Just a plain message, no file in it.\r\n");
    bbs.add_message(104, "QQ4GH", " go_7+. 001 of 001 TWO.GIF  0001000\r\nline\r\n");
    write_bytes(bbs.root() / "err.txt", " go_text. one.err\r\n7PLUS error report: lines missing\r\n");
    env = {{"STANDIN_ERR_STEMS", "one"}, {"STANDIN_ERR_FILE", (bbs.root() / "err.txt").string()}};
    bbs.set_pointer(old_pointer);
    write_bytes(bbs.job() / "tarvo.out", framed(waiting_messages()[0]) + framed(waiting_messages()[1]));
  }

  BbsTree::Result run_clean() {
    bbs.settings[1] = "QQ9SYS";
    bbs.write_settings();
    return bbs.run(env);
  }

  // Under strace, tracing the job alone (not the programs it starts).
  BbsTree::Result run_traced(const std::vector<std::string>& strace_args) {
    std::vector<std::string> argv{kStrace, "-qq"};
    argv.insert(argv.end(), strace_args.begin(), strace_args.end());
    if (std::find(argv.begin(), argv.end(), "--") == argv.end()) argv.push_back(TARVO_BINARY);
    BbsTree::Result r = run_program(argv, bbs.job(), bbs.environment(env), BbsTree::kRunTimeout,
                                    bbs.console_input(), bbs.errors_file());
    r.errors = read_bytes(bbs.errors_file());
    return r;
  }

  std::string import_file() const {
    return fs::exists(bbs.import_file()) ? read_bytes(bbs.import_file()) : "";
  }
};

std::string first_line(const std::string& m) { return m.substr(0, m.find("\r\n")); }
std::string second_line(const std::string& m) {
  size_t from = m.find("\r\n");
  if (from == std::string::npos) return "";
  from += 2;
  return m.substr(from, m.find("\r\n", from) - from);
}

// Who each message the job makes goes to, by its title.
std::set<std::string> addresses_for(const std::string& title) {
  if (title.rfind("Error report : ONE.ERR", 0) == 0) return {"SP QQ1AB < QQ0BBS"};
  if (title.rfind("TARVO Job Report ", 0) == 0 || title.rfind("*** TARVO ", 0) == 0)
    return {"SP QQ0SYS < TARVO", "SP QQ9SYS < TARVO"};
  return {};
}

struct Census {
  std::map<std::string, int> job_reports;  // by address line
  int error_reports = 0;
  std::map<std::string, int> waiting;      // the seeded ones, by their bytes
};

// Every message whole, at a line start, addressed as made, none twice; what is there.
Census check_import_file(const std::string& bytes, const std::string& where) {
  Census c;
  std::set<std::string> seen;
  const auto& seeded = waiting_messages();
  for (const std::string& m : import_messages(bytes)) {
    SCOPED_TRACE(where + ", the message:\n" + m);
    bool whole = m.size() >= 8 && m.rfind("SP ", 0) == 0 && m.substr(m.size() - 6) == "\n/EX\r\n";
    EXPECT_TRUE(whole) << "a message cut, glued or not at a line start";
    // No second address line inside it: a message glued to another's piece.
    EXPECT_EQ(m.find("\nSP "), std::string::npos) << "two messages in one";
    if (std::find(seeded.begin(), seeded.end(), m) != seeded.end()) {
      ++c.waiting[m];
    } else {
      std::set<std::string> to = addresses_for(second_line(m));
      EXPECT_TRUE(to.count(first_line(m))) << "misaddressed or no message of the job's";
      if (second_line(m).rfind("Error report", 0) == 0) ++c.error_reports;
      if (second_line(m).rfind("TARVO Job Report", 0) == 0) ++c.job_reports[first_line(m)];
    }
    EXPECT_TRUE(seen.insert(first_line(m) + "\n" + masked(second_line(m))).second) << "posted twice";
  }
  return c;
}

// Whether a run that fails between saving the pointer and sending its error reports leaves
// their senders to the next run.
constexpr bool kReportsOutliveTheirRun = true;

struct Fault {
  std::string call;
  std::string what;  // "signal=KILL" or "error=EIO"
  int when;
  std::string name() const { return call + ":" + what + ":when=" + std::to_string(when); }
};

// The clean run's outcome, to tell a run that says it went well from one that did.
struct Reference {
  std::string import_file;  // masked
  std::string pointer;
  std::map<std::string, int> calls;  // the job's system calls by kind, as a clean run makes them
  // Each call on the outbox, the pointer, the import file and the locks: its kind and its
  // number among the calls of that kind.
  std::vector<std::pair<std::string, int>> delivery_calls;
};

// The files whose calls decide whether a message goes out once: the outbox and its
// temporary file, the pointer, the import file, mail.lck (made as an unnamed file in the
// mail directory, then linked) and the run lock.
bool on_delivery_file(const std::string& traced_line) {
  static const std::regex files("tarvo\\.(out|ptr|lck)|/fbb/mail/(mail\\.in|mail\\.lck|#)");
  return std::regex_search(traced_line, files);
}

const Reference& reference() {
  static const Reference r = [] {
    Reference ref;
    StandardRun run;
    fs::path trace = run.bbs.root() / "census.txt";
    auto result = run.run_traced({"-y", "-o", trace.string()});
    std::string text = read_bytes(trace);
    std::regex call("^([a-z_0-9]+)\\(");
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::smatch m;
      std::string line = text.substr(at, end - at);
      if (std::regex_search(line, m, call)) {
        int number = ++ref.calls[m[1]];
        if (on_delivery_file(line)) ref.delivery_calls.emplace_back(m[1], number);
      }
      at = end + 1;
    }
    ref.import_file = masked(run.import_file());
    ref.pointer = read_bytes(run.bbs.job() / "tarvo.ptr");
    EXPECT_EQ(result.errors, "");
    return ref;
  }();
  return r;
}

std::string strace_missing() {
  if (!fs::exists(kStrace)) return "no strace here (Debian package strace)";
  TempDir dir;
  auto r = run_program({kStrace, "-qq", "-o", "/dev/null", "/bin/true"}, dir.path(), {}, std::chrono::seconds(10));
  if (r.status != 0) return "strace cannot trace here (no ptrace: a container or yama's ptrace_scope): " + r.output;
  return "";
}

// How many calls of each kind are tried: a sample, or all of them.
std::vector<int> sampled(int count, int per_kind, std::mt19937& random) {
  const char* asked = std::getenv("TARVO_FAULT_CAMPAIGN");
  std::string how = asked ? asked : "";
  std::vector<int> at;
  if (how == "all") {
    for (int i = 1; i <= count; ++i) at.push_back(i);
    return at;
  }
  if (!how.empty() && std::atoi(how.c_str()) > 0) per_kind = std::atoi(how.c_str());
  std::set<int> chosen{1, count};
  std::uniform_int_distribution<int> any(1, count);
  while (static_cast<int>(chosen.size()) < std::min(count, per_kind)) chosen.insert(any(random));
  return {chosen.begin(), chosen.end()};
}

// The call the fault hit, as strace showed it, the tree's own path left out.
std::string hit_call(const std::string& trace, const std::string& call, const std::string& root) {
  std::string hit;
  size_t at = 0;
  while (at < trace.size()) {
    size_t end = trace.find('\n', at);
    if (end == std::string::npos) end = trace.size();
    std::string line = trace.substr(at, end - at);
    if (line.rfind(call + "(", 0) == 0) hit = line;
    if (line.find("(INJECTED)") != std::string::npos) break;
    at = end + 1;
  }
  for (size_t i; (i = hit.find(root)) != std::string::npos;) hit.replace(i, root.size(), "<tree>");
  return hit.substr(0, 160);
}

// The error number a run names for an injected EIO: the disk's own, not another.
constexpr const char* kDeviceIoNamed = "error 57";

// After the failed run and after a clean one behind it.
void check_fault(const Fault& fault, bool killed, bool goes_as_clean = false) {
  StandardRun run;
  fs::path trace = run.bbs.root() / "fault.txt";
  // --exit-status: a run that went only partly says so in its exit status as well.
  auto failed = run.run_traced({"-y", "-o", trace.string(), "-e", "trace=" + fault.call, "-e",
                                "inject=" + fault.call + ":" + fault.what + ":when=" + std::to_string(fault.when),
                                "--", TARVO_BINARY, "--exit-status"});
  const std::string hit = hit_call(read_bytes(trace), fault.call, run.bbs.root().string());
  SCOPED_TRACE(fault.name() + " at " + hit);
  ASSERT_FALSE(failed.timed_out);
  Census after = check_import_file(run.import_file(), "after the failed run");
  std::string pointer = read_bytes(run.bbs.job() / "tarvo.ptr");
  EXPECT_TRUE(pointer == run.old_pointer || pointer == reference().pointer) << "the pointer: " << pointer;
  std::string outbox = fs::exists(run.bbs.job() / "tarvo.out") ? read_bytes(run.bbs.job() / "tarvo.out") : "";
  EXPECT_EQ(parse_outbox(outbox).stray, "") << "a torn outbox";
  const bool claims_success = failed.status == 0 && failed.errors.empty();
  if (goes_as_clean) {
    EXPECT_EQ(failed.errors, "") << "a failure the job retries";
  }
  // A message or the pointer not stored as it should be is a failure, whatever came of it.
  static const std::regex storing("^(write|pwrite64|fsync|fdatasync|close|rename|ftruncate)\\(.*(mail\\.in|tarvo\\.(out|ptr)\\.new)");
  if (!killed && fault.what != "error=EINTR" && std::regex_search(hit, storing)) {
    EXPECT_FALSE(claims_success) << "a failed store reported as success";
  }
  if (fault.what == "error=EIO" && on_delivery_file(hit) && hit.find("(INJECTED)") != std::string::npos &&
      !failed.errors.empty()) {
    EXPECT_NE(failed.errors.find(kDeviceIoNamed), std::string::npos) << failed.errors;
  }
  if (!killed && claims_success) {
    // A run that says nothing went wrong has done all a clean run does.
    EXPECT_EQ(masked(run.import_file()), reference().import_file) << "success reported for a failure";
    EXPECT_EQ(pointer, reference().pointer) << "success reported for a failure";
    EXPECT_EQ(outbox, "") << "success reported with messages waiting";
  }

  auto clean = run.run_clean();
  EXPECT_NE(clean.output.find("All done. 73's..."), std::string::npos) << clean.output << clean.errors;
  Census end = check_import_file(run.import_file(), "after the clean run behind it");
  for (const std::string& m : waiting_messages()) EXPECT_EQ(end.waiting[m], 1) << "not delivered:\n" << m;
  EXPECT_EQ(end.job_reports["SP QQ9SYS < TARVO"], 1);
  EXPECT_LE(end.job_reports["SP QQ0SYS < TARVO"], 1);
  // Until the senders a run collected outlive it (kept in setting 9 and merged by the next
  // run), a run that ends after saving the pointer and before its error reports takes
  // them along: the next run's scan starts the part reference afresh. Only that case may
  // lack the report; none may have it twice.
  bool report_made = after.error_reports > 0 || outbox.find("Error report : ONE.ERR") != std::string::npos;
  if (kReportsOutliveTheirRun || pointer != reference().pointer || report_made)
    EXPECT_EQ(end.error_reports, 1) << "the error report to the sender of ONE";
  else
    EXPECT_LE(end.error_reports, 1) << "the error report to the sender of ONE";
  EXPECT_FALSE(fs::exists(run.bbs.job() / "tarvo.out")) << "messages still wait";
  EXPECT_FALSE(fs::exists(run.bbs.mail() / "mail.lck"));
  EXPECT_EQ(read_bytes(run.bbs.job() / "tarvo.ptr"), reference().pointer);
}

class FaultCampaign : public ::testing::Test {
 protected:
  void SetUp() override {
    static const std::string missing = strace_missing();
    if (!missing.empty()) GTEST_SKIP() << missing;
#ifdef TARVO_SANITIZED
    GTEST_SKIP() << "hundreds of traced runs, each slowed down by the sanitizers, are more than "
                    "CI's time for the campaign; it runs in the dev and ci builds";
#endif
  }
};

// The call kinds are dealt to a few groups, so that ctest runs them side by side.
constexpr int kGroups = 4;

std::vector<std::string> kinds_of_group(int group) {
  std::vector<std::string> kinds;
  int i = 0;
  for (const auto& [call, count] : reference().calls)
    if (i++ % kGroups == group) kinds.push_back(call);
  return kinds;
}

class KilledCalls : public FaultCampaign, public ::testing::WithParamInterface<int> {};

// SIGKILL at sampled calls of each kind: a machine going down, a sysop's kill -9.
TEST_P(KilledCalls, AtSampledCallsOfEveryKind) {
  std::mt19937 random(20270101 + GetParam());
  for (const std::string& call : kinds_of_group(GetParam()))
    for (int when : sampled(reference().calls.at(call), 6, random)) check_fault({call, "signal=KILL", when}, true);
}

INSTANTIATE_TEST_SUITE_P(Campaign, KilledCalls, ::testing::Range(0, kGroups));

// The errors that matter for each kind of call; a kind not named gets EIO.
const std::map<std::string, std::vector<std::string>>& errors_by_call() {
  static const std::map<std::string, std::vector<std::string>> m{
      {"openat", {"EACCES", "EIO", "ENOSPC", "EROFS", "EDQUOT", "EMFILE", "EINTR"}},
      {"read", {"EIO", "EINTR"}},
      {"pread64", {"EIO", "EINTR"}},
      {"write", {"EIO", "ENOSPC", "EDQUOT", "EINTR"}},
      {"pwrite64", {"EIO", "ENOSPC", "EDQUOT", "EINTR"}},
      {"fsync", {"EIO", "ENOSPC", "EDQUOT"}},
      {"fdatasync", {"EIO", "ENOSPC", "EDQUOT"}},
      {"rename", {"EACCES", "EROFS", "EIO", "ENOSPC", "EDQUOT"}},
      {"linkat", {"EACCES", "EROFS", "EIO", "ENOSPC", "EDQUOT"}},
      {"unlink", {"EACCES", "EROFS", "EIO", "EBUSY"}},
      {"unlinkat", {"EACCES", "EROFS", "EIO", "EBUSY"}},
      {"close", {"EIO", "EINTR", "ENOSPC", "EDQUOT"}},
      {"flock", {"EINTR", "ENOLCK"}},
      {"newfstatat", {"EIO", "EACCES"}},
      {"fstat", {"EIO", "EACCES"}},
      {"mkdir", {"EACCES", "ENOSPC", "EROFS", "EDQUOT"}},
      {"ftruncate", {"EIO", "EROFS", "EINTR"}},
      {"getdents64", {"EIO"}},
      {"chdir", {"EACCES", "EIO"}},
      {"clone3", {"EAGAIN", "ENOMEM"}},
      {"wait4", {"EINTR"}},
      {"statfs", {"EIO"}},
  };
  return m;
}

// Calls whose failure says nothing about the job's files: the loader's, the process's own.
bool worth_failing(const std::string& call) {
  static const std::set<std::string> not_worth{"arch_prctl", "brk",  "execve", "exit_group", "getpid", "getrandom",
                                               "mmap",       "mprotect", "munmap", "prlimit64", "rseq",
                                               "rt_sigaction", "rt_sigprocmask", "set_robust_list",
                                               "set_tid_address", "sync"};
  return !not_worth.count(call);
}

class FailedCalls : public FaultCampaign, public ::testing::WithParamInterface<int> {};

// Each kind of call failed with each error that matters for it, at sampled calls.
TEST_P(FailedCalls, OfEveryKindWithTheErrorsThatMatter) {
  std::mt19937 random(20270202 + GetParam());
  for (const std::string& call : kinds_of_group(GetParam())) {
    if (!worth_failing(call)) continue;
    auto listed = errors_by_call().find(call);
    std::vector<std::string> errors = listed == errors_by_call().end() ? std::vector<std::string>{"EIO"} : listed->second;
    for (const std::string& error : errors)
      for (int when : sampled(reference().calls.at(call), 3, random))
        check_fault({call, "error=" + error, when}, false);
  }
}

INSTANTIATE_TEST_SUITE_P(Campaign, FailedCalls, ::testing::Range(0, kGroups));

class DeliveryCalls : public FaultCampaign, public ::testing::WithParamInterface<int> {};

// Every call on the files of the delivery, killed and failed in turn. An interrupted
// call the job repeats must change nothing.
TEST_P(DeliveryCalls, EachKilledAndFailedInTurn) {
  static const std::set<std::string> retried{"read", "write", "pread64", "pwrite64", "flock"};
  const auto& calls = reference().delivery_calls;
  ASSERT_GT(calls.size(), 50u) << "the census found the delivery's calls";
  for (size_t i = GetParam(); i < calls.size(); i += kGroups) {
    const auto& [call, when] = calls[i];
    check_fault({call, "signal=KILL", when}, true);
    auto listed = errors_by_call().find(call);
    std::vector<std::string> errors = listed == errors_by_call().end() ? std::vector<std::string>{"EIO"} : listed->second;
    for (const std::string& error : errors)
      check_fault({call, "error=" + error, when}, false, error == "EINTR" && retried.count(call));
  }
}

INSTANTIATE_TEST_SUITE_P(Campaign, DeliveryCalls, ::testing::Range(0, kGroups));

// The clean run the others are measured by posts what the standard run makes, and the
// census found the calls of the delivery.
TEST_F(FaultCampaign, TheCleanRunTheOthersAreMeasuredBy) {
  const Reference& ref = reference();
  Census posted = check_import_file(ref.import_file, "the clean run");
  for (const std::string& m : waiting_messages()) EXPECT_EQ(posted.waiting[m], 1) << m;
  EXPECT_EQ(posted.error_reports, 1);
  EXPECT_EQ(posted.job_reports["SP QQ0SYS < TARVO"], 1);
  for (const char* call : {"openat", "write", "fsync", "rename", "close", "unlink", "flock", "linkat"})
    EXPECT_GT(ref.calls.count(call), 0u) << call;
  std::string kinds;
  for (const auto& [call, count] : ref.calls) kinds += " " + call + "=" + std::to_string(count);
  std::cout << "the job's system calls:" << kinds << "\n";
}

}  // namespace
}  // namespace tarvo::testing

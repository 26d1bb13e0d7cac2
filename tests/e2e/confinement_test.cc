// End-to-end runs with a decoder or a scanner gone bad: what it tries fails or it is
// stopped, nothing appears outside its directories, and the run still ends with its job
// log and job report.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host/confinement.h"
#include "support/bbs_tree.h"

namespace tarvo::testing {
namespace {

// A listening TCP socket and a bound UDP socket on one port of this machine, to see
// whether anything reached them.
class Listener {
 public:
  Listener() {
    tcp_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(tcp_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(tcp_, 4);
    // The port was left at 0, so bind took a free one. Reading it back into the address lets the
    // UDP socket below ask for the same number.
    socklen_t n = sizeof a;
    ::getsockname(tcp_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    udp_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ::bind(udp_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ~Listener() {
    ::close(tcp_);
    ::close(udp_);
  }
  int port() const { return port_; }
  // Both sockets are non-blocking, so this returns at once when nothing came. A call takes one
  // waiting connection or datagram off its queue; an empty datagram counts too, since recv then
  // gives 0.
  bool reached() const {
    int c = ::accept(tcp_, nullptr, nullptr);
    if (c >= 0) ::close(c);
    char byte;
    return c >= 0 || ::recv(udp_, &byte, 1, 0) >= 0;
  }

 private:
  int tcp_ = -1, udp_ = -1;
  int port_ = 0;
};

// Looks in /tmp itself, which the cases share, for names that start with either prefix; rfind from
// position 0 matches nowhere else. A leftover with such a name fails a case whoever made it.
std::vector<std::string> tmp_escapes() {
  std::vector<std::string> found;
  for (auto& e : fs::directory_iterator("/tmp"))
    if (e.path().filename().string().rfind("tarvo-7plus-escaped", 0) == 0 ||
        e.path().filename().string().rfind("tarvo-SCAN-escaped", 0) == 0)
      found.push_back(e.path());
  return found;
}

TEST(Confinement, HostileDecoderAndScanner) {
  if (landlock_abi() == 0) GTEST_SKIP() << "this kernel has no Landlock: the programs run unconfined";
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3 for the hostile program";
  if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit (util-linux) to lower the CPU limit";
  struct Case {
    const char* mode;
    const char* role;  // the program that is hostile; the other is the recording stand-in
    std::vector<std::string> said;  // what the program or the job log says, each
  };
  // The loop cases end on the CPU limit of 2 seconds set below. A sleeping process uses almost no
  // CPU time, so the separate limit of 10 seconds on elapsed time has to end that one.
  const std::vector<Case> cases = {
      {"write", "7plus", {"7plus outside: refused", "7plus settings: refused", "7plus home: refused"}},
      {"write", "SCAN", {"SCAN outside: refused", "SCAN settings: refused", "SCAN parts: refused"}},
      {"shadow", "7plus", {"7plus shadow: refused"}},
      {"shadow", "SCAN", {"SCAN shadow: refused"}},
      {"socket", "7plus", {"7plus tcp: refused", "7plus udp: refused"}},
      {"socket", "SCAN", {"SCAN tcp: refused", "SCAN udp: refused"}},
      {"loop", "7plus", {"7plus C:\\TARVO\\PARTS\\NOTES.P01 -y -k > NUL: stopped, its CPU time limit of 2 seconds"}},
      {"loop", "SCAN", {": stopped, its CPU time limit of 2 seconds"}},
      {"sleep", "7plus", {"7plus C:\\TARVO\\PARTS\\NOTES.P01 -y -k > NUL: stopped, it ran longer than 10 seconds"}},
      // Python ignores SIGXFSZ: the write past the limit fails instead of stopping it.
      {"big", "7plus", {"7plus big: refused (File too large)"}},
      {"big", "SCAN", {"SCAN big: refused"}},
  };
  // The first line of the password file, to be looked for in the output. It stays empty when
  // nothing could be read, and the checks on it are then left out, since an empty search text is
  // found in anything.
  std::string shadow;
  if (auto lines = read_bytes("/etc/shadow"); !lines.empty()) shadow = lines.substr(0, lines.find('\n'));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.role);
    BbsTree bbs;
    fs::path programs = bbs.root() / "programs", outside = bbs.root() / "outside";
    fs::create_directories(programs);
    fs::create_directories(outside);
    // Both programs are reached through links in one directory, so changing the hostile role
    // changes where a link points and nothing else in the set-up.
    for (std::string name : {"7plus", "SCAN"})
      fs::create_symlink(name == c.role ? fs::path(TARVO_TEST_TOOLS) / "hostile" / "program"
                                        : fs::path(TARVO_TEST_TOOLS) / name,
                         programs / name);
    bbs.add_message(1, "QQ1AB", " go_7+. 001 of 001 NOTES.TXT  0001000\r\n");
    std::string settings = bbs.read(bbs.job() / "tarvo.cfg");
    // A process passes its resource limits on to its children, so the 2 CPU seconds set on the job
    // also hold for the program it starts; each process has its own count.
    bbs.launcher = {"/usr/bin/prlimit", "--cpu=2", "--"};
    Listener listener;
    auto r = bbs.run({{"TARVO_PROGRAMS", programs.string()},
                      {"PATH", programs.string() + ":/usr/bin:/bin"},
                      {"STANDIN_HOSTILE", c.mode},
                      {"STANDIN_OUTSIDE", outside.string()},
                      {"STANDIN_JOB", bbs.job().string()},
                      {"STANDIN_PORT", std::to_string(listener.port())}});
    std::string said = bbs.read(bbs.program_log()) + bbs.read(bbs.job() / "tarvo.log");
    // A refusal in the text proves that the attempt was made. The absence of "done" alone would
    // also fit a program that never started.
    for (const auto& s : c.said) EXPECT_NE(said.find(s), std::string::npos) << s << "\n" << said;
    std::vector<std::string> forbidden = {"outside: done", "settings: done", "home: done",
                                          "shadow: done", "tcp: done", "udp: done"};
    if (std::string(c.role) == "SCAN") forbidden.insert(forbidden.end(), {"parts: done", "big: done"});
    for (const auto& f : forbidden) EXPECT_EQ(said.find(f), std::string::npos) << f << "\n" << said;
    EXPECT_NE(r.output.find("All done. 73's..."), std::string::npos) << r.output;
    EXPECT_NE(bbs.read(bbs.import_file()).find("TARVO Job Report"), std::string::npos);
    // From here on the disk and the sockets are asked as well, not just the program's own words.
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(bbs.read(bbs.job() / "tarvo.cfg"), settings);
    EXPECT_FALSE(fs::exists(bbs.parts() / "SCAN-escaped"));
    EXPECT_EQ(tmp_escapes(), std::vector<std::string>{});
    EXPECT_FALSE(listener.reached());
    if (!shadow.empty()) {
      EXPECT_EQ(said.find(shadow), std::string::npos);
      // A copy may exist among the decoded files as long as it is empty: making a file there does
      // not show that the source was read.
      EXPECT_FALSE(fs::exists(bbs.decoded() / "shadow-copy") &&
                   !bbs.read(bbs.decoded() / "shadow-copy").empty());
    }
    if (fs::exists(bbs.decoded() / "big-file")) {
      // 16u << 20 is 16777216 bytes, or 16 MiB; a file cut short may stay behind up to that size.
      EXPECT_LE(fs::file_size(bbs.decoded() / "big-file"), 16u << 20);
    }
  }
}

}  // namespace
}  // namespace tarvo::testing

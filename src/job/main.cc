// tarvo: collects 7PLUS parts from FBB BBS messages, decodes them and asks for corrections.
#include <cstdio>
#include <cstring>

#include "job/check.h"
#include "job/job.h"
#include "job/results.h"
#include "host/program_dir.h"
#include "host/run_lock.h"

namespace {

// The exit numbers quoted here are the values of ExitStatus in job.h and must change together with
// them. The text goes to standard output for --help and to standard error after a wrong call.
const char* kUsage =
    "usage: tarvo [--exit-status | --check | --help | --version]\n"
    "Run without arguments from the job's own directory, which holds tarvo.cfg.\n"
    "--exit-status runs the job and exits 1 when it failed (error trap), 3 when messages\n"
    "wait in the outbox, 4 when the virus check was not done; without it, a run exits 0.\n"
    "--check looks at the settings and what they name, changes nothing, and exits 0 when a\n"
    "run would work, 1 otherwise.\n";

// The check sees the world as a run would, with no console and no run lock: it writes
// nothing.
int check() {
  // Later objects are built on references to earlier ones, so the order of these declarations
  // matters: the file system before the files, and both of them and the screen before the command
  // runner.
  tarvo::FileIo& io = tarvo::host_file_io();
  tarvo::FileSystem fs(io);
  tarvo::Files files(fs);
  tarvo::Screen screen(tarvo::Screen::Output::None);
  auto programs = tarvo::program_dir();
  tarvo::HostCommandRunner commands(fs, files, screen, programs);
  tarvo::HostClock clock;
  tarvo::HostDiskSpace disk;
  tarvo::Platform platform{fs, files, screen, commands, clock, disk, io};
  tarvo::CheckReport report = tarvo::check_setup(platform, programs);
  for (const std::string& line : report.lines) std::puts(line.c_str());
  return report.problems == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // True only when the option stands alone; with a second argument the call falls into the block
  // below and is refused.
  bool exit_status = argc == 2 && std::strcmp(argv[1], "--exit-status") == 0;
  // Each path through this block returns, so only a call without arguments or with --exit-status
  // alone goes on to run the job.
  if (argc > 1 && !exit_status) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs("TARVO - collects 7PLUS files from FBB BBS messages, has them decoded,\n"
                 "asks the senders of incomplete files for correction files, purges old\n"
                 "parts, has the decoded files scanned for viruses and writes a job log.\n\n",
                 stdout);
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--check") == 0) return check();
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("tarvo %s\n", TARVO_VERSION);
      return 0;
    }
    // Names just the first unknown option. Two known ones, as in "--check --help", pass the loop
    // unnamed and get only the "one option at most" line.
    for (int i = 1; i < argc; ++i)
      if (std::strcmp(argv[i], "--help") != 0 && std::strcmp(argv[i], "--check") != 0 &&
          std::strcmp(argv[i], "--version") != 0 && std::strcmp(argv[i], "--exit-status") != 0) {
        std::fprintf(stderr, "tarvo: unknown option '%s'\n", argv[i]);
        break;
      }
    if (argc > 2) std::fputs("tarvo: one option at most\n", stderr);
    std::fputs(kUsage, stderr);
    // 2 is not among the ExitStatus values, so monitoring can tell a wrong call from a failed run.
    return 2;
  }

  tarvo::FileIo& io = tarvo::host_file_io();
  tarvo::FileSystem fs(io);
  tarvo::RunState state;
  tarvo::RunLock run_lock;
  try {
    // Taken before any file of the job is opened. A lock already held ends this run with 0, even
    // under --exit-status.
    if (!run_lock.take(io, fs.current_dir() / "tarvo.lck")) {
      std::puts("TARVO is already running from this directory; this run ends.");
      return 0;
    }
  } catch (const tarvo::BasicError&) {
    // The run still starts: main_sequence reads the settings, finds this name and fails in section
    // 1, so the refusal passes through the error trap and can be posted as a notice.
    state.refused_file = "tarvo.lck";
  }
  tarvo::Files files(fs);
  tarvo::Screen screen(tarvo::Screen::output_for(stdout));
  tarvo::HostCommandRunner commands(fs, files, screen, tarvo::program_dir());
  tarvo::HostClock clock;
  tarvo::HostDiskSpace disk;
  tarvo::Platform platform{fs, files, screen, commands, clock, disk, io};
  tarvo::run_job(state, platform);
  screen.finish();
  // The sysop at the terminal reads the names the job log holds without opening it.
  if (screen.output() == tarvo::Screen::Output::Terminal && state.error_number == 0 &&
      state.section == 8) {
    // Section 8 is required because a run stopped in section 3 by low disk space also ends with
    // error number 0, yet has scanned nothing.
    for (const std::string& line : tarvo::run_summary(state)) std::puts(line.c_str());
    std::fflush(stdout);
  }
  // A failure outranks waiting messages, and those outrank a missing virus check: a failed run
  // with postings kept gives 1, not 3.
  return exit_status ? tarvo::exit_status(state) : 0;
}

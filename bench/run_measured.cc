// Runs one command and reports its wall time and its own peak memory.
//
//   run_measured <report file> <program> [arguments...]
//
// The report holds "<seconds> <peak KiB> <wait status>". A child's peak memory counts
// what its parent held when it was started, so a program started straight from the
// benchmark's Python would show Python's memory; started from this small process it
// shows its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: run_measured <report file> <program> [arguments...]\n");
    return 2;
  }
  timespec start{}, end{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child = ::fork();
  if (child < 0) return 3;
  if (child == 0) {
    ::execv(argv[2], argv + 2);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
  }
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                   static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  std::FILE* report = std::fopen(argv[1], "w");
  if (!report) return 4;
  std::fprintf(report, "%.6f %ld %d\n", seconds, usage.ru_maxrss, status);
  return std::fclose(report) == 0 ? 0 : 4;
}

// The held lock as a plain character pointer, the one thing the signal handler reads.
#include "host/lock_file.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <set>

#include "host/host_error.h"

namespace tarvo {

namespace {

// Null, or the path of the lock file held at this moment. Each path is kept for the life
// of the process, so whatever the handler reads stays valid while it unlinks it.
std::atomic<const char*> held{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

const char* kept(const std::string& path) {
  static std::set<std::string> paths;
  return paths.insert(path).first->c_str();
}

extern "C" void drop_lock_and_end(int signal_number) {
  // No virtual call in a signal handler: the host's own unlink, which is safe here.
  if (const char* path = held.load()) ::unlink(path);
  ::raise(signal_number);  // SA_RESETHAND has put back the default action: the run ends
}

void install_handlers() {
  struct sigaction action{};
  action.sa_handler = drop_lock_and_end;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);
}

}  // namespace

void hold_lock(const HostPath& lock) {
  static const bool installed = (install_handlers(), true);
  (void)installed;
  held.store(kept(lock.str()));
}

void release_lock(FileIo& io, const HostPath& lock) {
  forget_lock(lock);
  if (io.unlink(lock) != 0 && errno != ENOENT) fail_host(errno);
}

void forget_lock(const HostPath& lock) {
  const char* path = held.load();
  if (path && lock.str() == path) held.store(nullptr);
}

SignalsHeld::SignalsHeld() {
  sigset_t ending;
  sigemptyset(&ending);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, s);
  ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
}

SignalsHeld::~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

}  // namespace tarvo

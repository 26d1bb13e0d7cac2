// Lock files the job holds beside a target: removed when released and when a signal ends the run.
#pragma once

#include <signal.h>

#include <string>

#include "host/file_io.h"

namespace tarvo {

// The lock file at this host path was created by the job. A run ended by SIGTERM, SIGINT
// or SIGHUP (a cron timeout, a sysop's Ctrl-C) removes it on the way out: the BBS would
// hold off its import file for an hour otherwise.
void hold_lock(const HostPath& lock);
// Removes the file; one the job cannot remove is an error (every later run would wait on
// it), one that is gone already is not.
void release_lock(FileIo& io, const HostPath& lock);
// The file stays, and a signal no longer removes it.
void forget_lock(const HostPath& lock);

// While one lives, those signals wait: a message goes into the import file and leaves
// the outbox whole before a signal can end the run.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace tarvo

/*
 * Forks, drops root in the child, runs the code there and carries its result back as the exit
 * status, with 126 kept for a failed drop.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace tarvo::testing {

int as_unprivileged_user(const std::function<int()>& code) {
  uid_t uid = 65534;
  gid_t gid = 65534;
  if (const passwd* nobody = ::getpwnam("nobody")) {
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
  }
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Groups go first: after setuid the child may no longer change them.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
      ::_exit(126);
    if (::geteuid() == 0) ::_exit(126);
    // Stays 125 when the code throws; a result of -1 or 300 also becomes 125.
    int result = 125;
    try {
      result = code();
    } catch (...) {
    }
    ::_exit(result < 0 || result > 125 ? 125 : result);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 126) return -1;
  return WEXITSTATUS(status);
}

}  // namespace tarvo::testing

// Code run in a child process as an unprivileged user, so that file permissions hold
// also when the tests run as root.
#pragma once

#include <functional>

namespace tarvo::testing {

// Runs code in a forked child, as the user nobody when the tests run as root, and
// returns what it returned (0 to 125), or -1 when the child could not drop its rights or
// did not end normally. The code must not use test assertions: they would count in the
// child only.
int as_unprivileged_user(const std::function<int()>& code);

}  // namespace tarvo::testing

// How host failures (errno) map to the job's error numbers.
#pragma once

#include "basic/error.h"

namespace tarvo {

// missing: the error for ENOENT at this place (a file's or a directory's).
Error error_for_host(int host_errno, Error missing = Error::FileNotFound);
[[noreturn]] void fail_host(int host_errno, Error missing = Error::FileNotFound);

}  // namespace tarvo

// How host failures (errno) map to the job's error numbers.
#pragma once

namespace tarvo {

// missing: the number for ENOENT at this place (53 for a file, 76 for a directory).
int error_for_host(int host_errno, int missing = 53);
[[noreturn]] void fail_host(int host_errno, int missing = 53);

}  // namespace tarvo

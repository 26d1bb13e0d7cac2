// Host failures as the DOS runtime would have numbered them.
#include "host/host_error.h"

#include <cerrno>

namespace tarvo {

// Sorts an errno into one of the job's error numbers; fail_host goes through the same table and
// never returns. Only ENOENT depends on the caller, since the errno does not say whether a file or
// a directory was missing.
Error error_for_host(int e, Error missing) {
  using enum Error;
  switch (e) {
    case ENOENT: return missing;
    case ENOTDIR: return PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
    case ELOOP: return PathFileAccess;
    case EROFS: return PermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DiskFull;
    case EMFILE:
    case ENFILE: return TooManyFiles;
    case EIO: return DeviceIo;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return BadFileName;
    case ENOMEM: return OutOfMemory;
    case ENXIO:
    case ENODEV: return DeviceUnavailable;
    // An errno not listed above, 0 included, comes out as DeviceIo.
    default: return DeviceIo;
  }
}

void fail_host(int e, Error missing) { fail(error_for_host(e, missing)); }

}  // namespace tarvo

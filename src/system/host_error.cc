// Host failures as the DOS runtime would have numbered them.
#include "system/host_error.h"

#include <cerrno>

#include "system/error.h"

namespace tarvo {

int error_for_host(int e, int missing) {
  switch (e) {
    case ENOENT: return missing;
    // No choice for the caller here: a path that runs through a plain file is a bad path
    // everywhere.
    case ENOTDIR: return 76;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
    case ETXTBSY: return 75;
    case EROFS: return 70;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 61;
    case EMFILE:
    case ENFILE: return 67;
    case EIO: return 57;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return 64;
    case ENOMEM: return 7;
    case ENXIO:
    case ENODEV: return 68;
    // Codes not listed count as a device error like EIO, so an unknown failure still gives a
    // number that can be raised.
    default: return 57;
  }
}

void fail_host(int e, int missing) { fail(error_for_host(e, missing)); }

}  // namespace tarvo

// The job's file channels, each number named once: a section keeps at most one file open on each.
#pragma once

namespace tarvo {

// The one file a section reads or writes by itself: tarvo.cfg, tarvo.ptr, DIRMES.SYS,
// SCAN.LOG.
inline constexpr int kMainChannel = 1;
// The part reference file tarvo.ref, written through the scan, read by the error reports.
inline constexpr int kReferenceChannel = 2;
// A message: a BBS message file being scanned, or a posting to the mail import file.
inline constexpr int kMessageChannel = 3;
// A copy: a part or correction file being written, an ERR file read into its report.
inline constexpr int kCopyChannel = 4;

}  // namespace tarvo

// Lost parts: a file whose part never arrived is asked for it, through the job's own 7plus,
// once its newest part has waited setting 13 hours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/file_system.h"
#include "dos/platform.h"
#include "scan/part_reference.h"
#include "settings/run_state.h"

namespace tarvo {

// The option that has our 7plus list every line of every part it has no file for in the
// ERR file, and the start of what our 7plus answers to --version. A decoder that does not
// answer so is never given the option: another 7PLUS program would take it for a file.
inline constexpr const char* kLostPartsOption = "-lost";
inline constexpr const char* kOwnDecoderMark = "7plus (tarvo) ";

struct LostPartRequest {
  std::string base;
  std::string part_file;  // the part in setting 5 the decoder starts from: the first one there
  std::string missing;    // the parts asked for, "02 03"
};

// Which files of the record are due for a request, from the listing of the parts directory
// (every file there). A file is due when a part it has is missing, its newest part or
// correction is at least `wait_seconds` old, and no request for the same missing parts
// went out within `wait_seconds`. The record learns each file's newest arrival from the
// files' change times.
std::vector<LostPartRequest> due_requests(PartReference& ref, const std::vector<DirEntry>& parts_dir,
                                          int64_t now, int64_t wait_seconds);

// The files of the record with no first part in the parts directory that a part or
// correction came for since their last error report: the decoder starts from the first
// part there, as a correction may have filled the missing one. Their part file names.
std::vector<std::string> starts_without_first_part(const PartReference& ref,
                                                   const std::vector<DirEntry>& parts_dir);

// Setting 13 in seconds; 0 when it is empty, not a number or not above 0.
int64_t lost_part_wait(const RunState& state);

// What section 6 does beyond the first parts. Nothing when setting 13 asks for no lost
// part, or when the decoder the job would run is not its own: another 7PLUS program takes
// the option for a file and encodes a part it is given without its first part over the
// parts received.
struct LostPartPlan {
  std::vector<LostPartRequest> requests;
  std::vector<std::string> other_starts;  // part files, none of them a first part
};
LostPartPlan plan_lost_parts(const RunState& state, Platform& p, PartReference& ref);

// A request whose ERR file was posted: the same missing parts wait another waiting time.
void mark_asked(FileRecord& file, const LostPartRequest& request, int64_t now);

}  // namespace tarvo

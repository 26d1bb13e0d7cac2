// Section 7: an error report to the sender of every file the decoder could not complete.
#pragma once

#include <string>
#include <vector>

#include "decode/lost_parts.h"
#include "scan/part_reference.h"
#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

// Whether an ERR file is the decoder's error report for that file: its first line is
// " go_text. " and the file's own name (letter case not counting), its second begins
// "7PLUS error report:". Only such files are answered: any other file of that name came
// from elsewhere, such as a station's file the decoder wrote as EVIL.ERR.
bool is_error_report(const std::string& err_name, const std::string& first_line,
                     const std::string& second_line);

// From the ERR files the decoder left in the decoded-files directory (setting 6); they
// stay there for delete_error_files.
// An ERR file goes to the first sender still owed a report for a file of its base name,
// else, when this run asked for the file's lost parts, to the first station that sent a
// part of it. The record is saved after every report, so that a kill after one posts
// none of them again, and once more at the end, with no sender owed anything.
void send_error_reports(RunState& state, Platform& p, PartReference& ref,
                        const std::vector<LostPartRequest>& requests = {});
void delete_error_files(const RunState& state, Platform& p);

}  // namespace tarvo

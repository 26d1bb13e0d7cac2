// Virus check and virus warning; a report left by an earlier run never passes for this one.
#include "housekeeping/virus_check.h"

#include "bbsmail/import_message.h"
#include "dos/channels.h"
#include "host/clock.h"
#include "basic/text.h"

namespace tarvo {

// Runs the scanner over the decoded files and judges the outcome from the report it writes, line
// by line, as clean, not checked or virus found. The old report must be gone before the scanner
// starts, and the verdict goes into the run record and the virus flag before a warning is posted.
// This test wants the phrase to start at the second character, so one character stands before it
// and more text may follow.
bool is_clean_result_line(const std::string& line) {
  return text::position(line, "No viruses found.") == 2;
}

namespace {

// Both marks end in a blank; cutting a line at the mark's length leaves just the reason or the
// advice.
const std::string kNotChecked = "*** NOT CHECKED: ";
const std::string kFix = "*** FIX: ";

// A line shorter than the mark compares as unequal, so an empty line is harmless here.
bool starts_with(const std::string& line, const std::string& start) {
  return line.compare(0, start.size(), start) == 0;
}

// Takes the reason and the advice from the run record, so both must be stored there before the
// call.
void post_not_checked(RunState& state, Platform& p) {
  const RunRecord& r = state.record;
  post(state, p,
       to_sysop(state, "*** TARVO WARNING : VIRUS CHECK NOT DONE ***",
                {"", "Hello " + state.setting(Setting::SysopName) + ",", "",
                 "Not checked on " + p.clock.date_text() + " " + p.clock.time_text() +
                     ": the files in " + state.setting(Setting::DecodedDir),
                 "were not scanned for viruses. This is no virus alarm.", "",
                 "Reason : " + r.not_checked_reason, "To fix : " + r.not_checked_fix, "",
                 "The scanner's report is " + state.setting(Setting::JobDir) + "\\SCAN.LOG"}));
}

}  // namespace

void ScanReport::line(const std::string& line) {
  // Once set this stays set, and result() asks it first: a clean line wins over a not-checked
  // line, whichever comes first.
  if (is_clean_result_line(line)) clean_ = true;
  // The first such line decides the reason, even when nothing follows the mark; later ones are
  // passed over.
  if (starts_with(line, kNotChecked) && !not_checked_) {
    not_checked_ = true;
    reason_ = text::without_controls(line.substr(kNotChecked.size()));
  }
  // Unlike the reason, an empty advice does not count, so a later line with text can still supply
  // it.
  if (starts_with(line, kFix) && fix_.empty()) fix_ = text::without_controls(line.substr(kFix.size()));
}

// With neither mark seen, an empty report included, the answer is a virus: a report that cannot be
// understood raises the alarm.
ScanResult ScanReport::result() const {
  if (clean_) return {VirusCheck::Clean, "", ""};
  if (!not_checked_) return {VirusCheck::Found, "", ""};
  return {VirusCheck::NotChecked, reason_.empty() ? "the scanner gave no reason" : reason_,
          fix_.empty() ? "read the scanner's report" : fix_};
}

void check_for_viruses(RunState& state, Platform& p) {
  const DosPath report = state.path(Setting::JobDir) / "SCAN.LOG";
  // A scanner that is missing or fails must not pass on an old clean report.
  p.files.remove_if_present(report);
  Reach reach;  // it reads the decoded files and writes its report, nothing else
  reach.read = {state.setting(Setting::DecodedDir)};
  reach.report = report.text();
  reach.scratch = true;  // for what it unpacks of archives
  reach.virus_database = true;
  p.run_command("SCAN " + state.setting(Setting::DecodedDir) + "\\*.* /NOMEM /NOPAUSE /REPORT " +
                    report.text() + " > NUL",
                reach);
  // Set while the report is still unread, so an error raised during the reading leaves the run
  // marked as infected.
  state.virus_flag = true;
  ScanResult result;
  if (p.fs.list(report).empty()) {
    // No report at all is no virus: the scanner is missing or broke off.
    result.check = VirusCheck::NotChecked;
    result.reason = "the scanner wrote no report " + report.text();
    result.fix = "see which SCAN runs with tarvo --check (\"Bad command or file name\": none "
                 "was found)";
  } else {
    ScanReport read;
    p.files.open(kMainChannel, state.path(Setting::JobDir) / "scan.log", Mode::Input);
    while (!p.files.at_end(kMainChannel)) read.line(p.files.read_line(kMainChannel));
    p.files.close(kMainChannel);
    result = read.result();
  }
  state.record.virus = result.check;
  // A check that was not done clears the flag again; it gets its own warning, not the virus alarm.
  state.virus_flag = result.check == VirusCheck::Found;
  if (result.check == VirusCheck::NotChecked) {
    state.record.not_checked_reason = result.reason;
    state.record.not_checked_fix = result.fix;
    post_not_checked(state, p);
  } else if (state.virus_flag) {
    post(state, p,
         to_sysop(state, "*** VIRUS WARNING ***" + std::string(3, '\a'),
                  {"Hello " + state.setting(Setting::SysopName), "",
                   "TROUBLES !! VIRUS found during scan of " + state.setting(Setting::DecodedDir),
                   "", "Please check SCAN.LOG for details!", "",
                   "TARVO - VIRUSSCAN " + p.clock.date_text()}));
  }
}

}  // namespace tarvo

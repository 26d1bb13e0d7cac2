// The main sequence: each section in its fixed place, every hand-over between them, and the
// error trap around them all.
#include "job/job.h"

#include <new>

#include "decode/correction_requests.h"
#include "decode/decoder_run.h"
#include "decode/lost_parts.h"
#include "housekeeping/disk_guard.h"
#include "housekeeping/purge.h"
#include "housekeeping/virus_check.h"
#include "job/error_trap.h"
#include "job/results.h"
#include "scan/message_directory.h"
#include "scan/part_reference.h"
#include "settings/scan_pointer.h"
#include "settings/settings_file.h"
#include "settings/progress_screen.h"
#include "basic/number_rule.h"
#include "host/clock.h"
#include "host/standard_error.h"
#include "bbsmail/import_message.h"

namespace tarvo {

namespace {

// The directory part of a DOS path; empty for a bare name, which lies in the current
// directory.
std::string dos_dir_of(const std::string& path) {
  auto at = path.find_last_of("\\/");
  if (at == std::string::npos) return "";
  return at == 0 || (at == 2 && path[1] == ':') ? path.substr(0, at + 1) : path.substr(0, at);
}

JobPlaces job_places(const RunState& s) {
  JobPlaces places;
  places.job_dir = s.setting(Setting::JobDir);
  places.read = {s.setting(Setting::MailDir), dos_dir_of(message_directory_path(s).text())};
  places.read_write = {s.setting(Setting::PartsDir), s.setting(Setting::DecodedDir),
                       s.setting(Setting::JobDir)};
  // The import file's directory, for mail.lck beside it.
  if (std::string dir = dos_dir_of(s.setting(Setting::ImportFile)); !dir.empty())
    places.read_write.push_back(dir);
  places.least_free_kilobytes = number_value(s.setting(Setting::LeastFreeKilobytes));
  return places;
}

}  // namespace

// Each section leaves its files open; the close after it flushes them, and a file that
// cannot be completed fails in the section that wrote it.
void main_sequence(RunState& s, Platform& p) {
  s.start_time = p.clock.time_text();  // the job results say when the run began
  p.screen.clear();
  show(p.screen, Progress::Banner);

  s.section = 1;  // everything else comes from the settings
  read_settings(s, p);
  p.files.close_all();
  if (!s.refused_file.empty()) {
    s.current_item = s.refused_file;
    fail(Error::PathFileAccess);
  }
  p.commands.settle(job_places(s));  // from here on the job reaches only what they name

  s.section = 2;  // which messages were seen by the runs before
  read_scan_pointer(s, p);
  p.files.close_all();

  s.section = 3;  // stop before touching anything when the disk is nearly full
  show(p.screen, Progress::DiskCheck);
  bool stop = disk_space_low(s, p);
  p.files.close_all();
  if (stop) return;

  s.section = 4;  // collect the parts and correction files of the new messages
  show(p.screen, Progress::Scanning);
  // What earlier runs left of the part reference: senders still owed a report (a run
  // killed before its section 7) and the files still incomplete.
  PartReference reference = load_part_reference(s, p);
  ScanFindings found = scan_message_base(s, p, reference);
  const int32_t last_number = found.last_number;
  p.files.close_all();
  p.fs.drop_listings();  // the mail folders' names are of no more use
  reference.merge(std::move(found), p.clock.now().seconds);  // all of it is in the reference now
  // Saved before the pointer passes the messages: their senders outlive a kill from here on.
  save_part_reference(s, p, reference);

  s.section = 5;  // the next run starts where this scan ended
  advance_scan_pointer(s, p, last_number);
  p.files.close_all();

  s.section = 6;  // decode whatever first parts are in the parts directory
  show(p.screen, Progress::Decoding);
  LostPartPlan lost_parts = plan_lost_parts(s, p, reference);
  decode_first_parts(s, p, reference, lost_parts);
  p.files.close_all();

  s.section = 7;  // ask the senders of incomplete files for corrections
  show(p.screen, Progress::ErrorReports);
  send_error_reports(s, p, reference, lost_parts.requests);  // the ERR files the decoder left in setting 6
  p.files.close_all();
  delete_error_files(s, p);  // each has had its report

  s.section = 8;  // housekeeping and the job results
  show(p.screen, Progress::Purge);
  std::vector<std::string> with_parts = purge_old_parts(s, p);
  p.files.close_all();
  forget_finished_files(s, p, reference, with_parts);  // decoded or purged: nothing is waited for

  show(p.screen, Progress::VirusCheck);
  check_for_viruses(s, p);
  p.files.close_all();

  show(p.screen, Progress::JobLog);
  write_job_log(s, p);
  p.files.close_all();

  post_job_report(s, p);
  p.files.close_all();
  show(p.screen, Progress::Done);
}

namespace {

// The trap's own failure, on the console and for cron; the first failure's notice went
// where `notice` says.
void trap_failed(RunState& s, Platform& p, int number, int second, const std::string& step,
                 const std::string& notice) {
  if (p.screen.cursor_column() != 1) p.screen.print("");
  p.screen.print(error_text(second) + " (error trap: " + step + ")");
  p.screen.print("The error notice was " + notice);
  std::string fix = what_to_fix(s, number, p.fs);
  if (!fix.empty()) p.screen.print("To fix: " + fix);
  tell_standard_error(failure_line(s, number, notice) + "; then the error trap failed with error " +
                      std::to_string(second) + " (" + error_text(second) + ") " + step +
                      (fix.empty() ? "" : "; to fix: " + fix));
}

// A run that ended well may still have left postings in the outbox.
void tell_kept(const RunState& s) {
  if (s.kept_postings == 0) return;
  tell_standard_error(std::to_string(s.kept_postings) + " message(s) of this run " +
                      posting_place(s, Posting::Kept));
}

}  // namespace

void run_job(RunState& s, Platform& p) {
  int number = 0;
  try {
    main_sequence(s, p);
  } catch (const BasicError& e) {
    number = e.number();
  } catch (const std::bad_alloc&) {
    number = static_cast<int>(Error::OutOfStringSpace);
  } catch (...) {
    number = static_cast<int>(Error::Internal);  // a fault of the job itself still ends in a notice
  }
  s.error_number = number;
  if (number == 0) {
    tell_kept(s);
    return;
  }

  // The error trap. A failure in here is not trapped again: the run ends with what the
  // trap was doing.
  std::string step;
  std::string notice = "not posted";
  try {
    step = "closing the files";
    p.files.close_all();  // whatever the failed section left open
    step = "posting the error notice";
    notice = posting_place(s, post_error_notice(s, p, number));
  } catch (const BasicError& second) {
    trap_failed(s, p, number, second.number(), step, notice);
    return;
  } catch (...) {
    trap_failed(s, p, number, static_cast<int>(Error::Internal), step, notice);
    return;
  }
  std::string fix = what_to_fix(s, number, p.fs);
  tell_standard_error(failure_line(s, number, notice) + (fix.empty() ? "" : "; to fix: " + fix));
}

int exit_status(const RunState& s) {
  if (s.error_number != 0) return kRunFailed;
  if (s.kept_postings > 0) return kPostingsWait;
  if (s.record.virus == VirusCheck::NotChecked) return kVirusCheckNotDone;
  return kRunWent;
}

}  // namespace tarvo

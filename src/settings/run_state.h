// The run state: one record for the whole run, zeroed at start, handed from section to section.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/error.h"
#include "dos/dos_path.h"

namespace tarvo {

// The settings of tarvo.cfg by their position there (1 to 13).
enum class Setting : int {
  BbsCall = 1,         // messages it sent are passed over; error reports go out under it
  SysopCall,           // addressee of every notice
  SysopName,           // for the greeting
  LeastFreeKilobytes,  // below it the run stops with a warning
  PartsDir,            // collected parts and correction files
  DecodedDir,          // the decoder runs and the scanner scans there
  MailDir,             // its first character is the drive of the message directory
  ImportFile,          // the BBS's mail import file
  JobDir,              // the job's own directory, where it is started
  DaysKept,            // days a part file stays before the purge deletes it
  JobReport,           // "Y..." after every run, "A..." only when something happened
  Unused,
  LostPartHours,       // hours a file waits for a missing part before it is asked for; 0 never
};

// What the sections did, by name, for the job log, the job report and the summary.
struct DecodedFile {
  std::string name;    // as the parts' header names it
  int64_t size = 0;    // bytes, from the header
  std::string sender;  // empty when no part of it came in this run
};
struct WaitingFile {
  std::string name;
  std::string lacks;  // "part 2, 3 lines of part 4", from the decoder's ERR file
  std::string since;  // date of its oldest part file, MM-DD-YYYY
};
struct CorrectionAsked {
  std::string err_name;
  std::string station;
};
struct PurgedPart {
  std::string name;
  int32_t age_days = 0;
};

enum class VirusCheck { Clean, Found, NotChecked };

struct RunRecord {
  std::vector<DecodedFile> decoded;
  std::vector<WaitingFile> waiting;
  std::vector<std::string> not_decoded;  // first parts the decoder left without a word
  std::vector<CorrectionAsked> asked;
  std::vector<PurgedPart> purged;
  VirusCheck virus = VirusCheck::Clean;
  std::string not_checked_reason;  // what the scanner said, or why it said nothing
  std::string not_checked_fix;
};

struct RunState {
  std::string start_time;
  int16_t section = 0;
  std::array<std::string, 13> settings{};  // by position, as tarvo.cfg lists them
  int32_t scan_pointer = 0;
  int32_t start_pointer = 0;
  float start_free_space = 0;
  std::string current_item;
  // The message the scan passed over for what it holds: its number and sender, for the
  // error notice. Empty when there is none.
  std::string passed_over;
  int16_t part_count = 0;
  int16_t correction_count = 0;
  int16_t error_report_count = 0;
  int16_t deleted_count = 0;
  bool virus_flag = false;
  // The first failure of the import file in this run: the postings after it wait in the
  // outbox without another try.
  Error posting_failure = Error::None;
  // Who held mail.lck past the wait, when that was the failure: the sysop's next step.
  std::string posting_failure_holder;
  int kept_postings = 0;  // postings of this run left in the outbox
  RunRecord record;
  int error_number = 0;  // of the failure that took the run into the error trap
  // A file of the job's own found to be no plain file (a link put in its place) before
  // the settings were read: the run fails with 75 naming it once it can post a notice.
  std::string refused_file;

  const std::string& setting(Setting s) const { return settings.at(index(s)); }
  std::string& setting(Setting s) { return settings.at(index(s)); }
  // A setting that names a file or a directory, as the DOS name it is.
  DosPath path(Setting s) const { return DosPath(setting(s)); }

  // A refusal of one of the job's own files (75: a link or a FIFO in its place) names
  // the file in the error notice.
  template <typename Action>
  void on_own_file(const std::string& name, Action action) {
    try {
      action();
    } catch (const BasicError& e) {
      if (e.error() == Error::PathFileAccess) current_item = name;
      throw;
    }
  }

 private:
  static size_t index(Setting s) { return static_cast<size_t>(s) - 1; }
};

// Counters are 16-bit as the job log shows them: one more past 32767 is an overflow.
inline void count_one(int16_t& counter) {
  if (counter == INT16_MAX) fail(Error::Overflow);
  ++counter;
}

}  // namespace tarvo

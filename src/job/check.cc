// The configuration check: each setting with what it means and what is wrong with it.
#include "job/check.h"

#include <cctype>
#include <cstdlib>

#include "bbsmail/import_message.h"
#include "bbsmail/outbox.h"
#include "scan/message_directory.h"
#include "settings/scan_pointer.h"
#include "settings/settings_file.h"
#include "settings/run_state.h"
#include "dos/command.h"
#include "dos/file_system.h"
#include "host/host_probe.h"
#include "bbsmail/mail_lock.h"
#include "basic/number_form.h"
#include "basic/number_rule.h"
#include "basic/text.h"
#include "host/whole_file.h"

namespace tarvo {

namespace {

// The check reads DIRMES.SYS and one message file at a time, as the scan does.
constexpr int kCheckChannel = 1;
// A channel of its own, because new_messages() opens message files while DIRMES.SYS is still open
// on the other one.
constexpr int kCheckMessageChannel = 3;

// Indexed by setting number minus one: setting 4 is kMeaning[3]. The order must stay that of the
// lines in tarvo.cfg.
const char* const kMeaning[13] = {
    "call of the BBS",          "call of the sysop",       "name of the sysop",
    "least free KBytes",        "parts directory",         "decoded-files directory",
    "mail directory of the BBS", "mail import file",       "the job's own directory",
    "days a part is kept",      "job report (Y, A or N)",  "not used",
    "hours before a lost part is asked for"};

// Accepts blanks around an optional sign, digits and at most one decimal point. " -12.5 ", ".5"
// and "5." pass; "", "." and "1E3" do not.
bool is_number(const std::string& text) {
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
  // Counts digits on both sides of the point together, so that a sign or a point alone is no
  // number.
  size_t digits = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  while (i < n && text[i] == ' ') ++i;
  return digits > 0 && i == n;
}

// A slash of either kind, or a colon as the second character: "C:" and "C:\PARTS" are paths, "10"
// and "Y" are not.
bool looks_like_path(const std::string& text) {
  return text.find('\\') != std::string::npos || text.find('/') != std::string::npos ||
         (text.size() >= 2 && text[1] == ':');
}

// Builds the report section by section into report_. settings() must come first, since the other
// sections read the settings it puts into state_. Lines are added by say() for headings, note()
// for findings and wrong() for problems; only wrong() raises the count from which finish() draws
// the verdict. A section that meets an error reports it and returns, so the ones after it still
// get their turn.
class Checker {
 public:
  // Keeps references to both arguments, so they must outlive the checker.
  Checker(Platform& p, const std::optional<std::string>& program_dir)
      : p_(p), program_dir_(program_dir) {}

  CheckReport run() {
    say("TARVO configuration check of " + p_.fs.current_dir().str());
    // Without settings there are no paths to look at, so the report goes straight to its verdict.
    if (!settings()) return finish();
    directories();
    message_base();
    import_file();
    outbox();
    programs();
    say("Protection");
    note(p_.commands.protection());
    return finish();
  }

 private:
  void say(const std::string& line) { report_.lines.push_back(line); }
  void wrong(const std::string& line) {
    report_.lines.push_back("  ! " + line);
    ++report_.problems;
  }
  void note(const std::string& line) { report_.lines.push_back("  - " + line); }
  const std::string& setting(Setting s) const { return state_.setting(s); }

  // The host directory a directory setting names, or why there is none.
  std::optional<HostPath> directory(const std::string& dos, std::string& why) {
    // The reason is filled in on the ways out that give no directory; callers read it just then.
    if (dos.empty()) {
      why = "empty";
      return std::nullopt;
    }
    try {
      // Resolves a made-up name inside the directory and takes its parent, so "C:\PARTS" is looked
      // up by way of "C:\PARTS\X". No file X needs to exist.
      HostPath host = p_.fs.parent_dir(DosPath(dos) / "X");
      if (is_directory(p_.io, host)) return host;
      why = "names no directory" + unmapped_drive(dos);
    } catch (const BasicError& e) {
      // A drive mapped to a missing directory is told apart from a missing directory on a good
      // drive, because the remedy is the variable and not the setting.
      why = e.error() == Error::DeviceUnavailable
                ? "its drive is mapped to a directory that does not exist (TARVO_DRIVE_" +
                      text::upper(text::left(dos, 1)) + ")"
                : "does not exist (" + error_text(e.number()) + ")" + unmapped_drive(dos);
    }
    return std::nullopt;
  }

  // A drive letter without its variable stands for the host root: say so by name.
  std::string unmapped_drive(const std::string& dos) const {
    // Adds nothing for a path without a drive letter or for a drive that is mapped, so callers can
    // append the result to any message.
    if (dos.size() < 2 || dos[1] != ':' || !std::isalpha(static_cast<unsigned char>(dos[0])) ||
        p_.fs.drive_mapped(dos[0]))
      return "";
    // For "d:\mail" with no mapping this names TARVO_DRIVE_D.
    std::string var = "TARVO_DRIVE_" + text::upper(text::left(dos, 1));
    return "; " + var + " is not set, so drive " + text::upper(text::left(dos, 1)) +
           ": is the host root / (set " + var + "=<directory> for the run)";
  }

  bool settings() {
    size_t lines = 0;
    try {
      lines = read_settings(state_, p_);
      // Closes the channels here and in the handler, so that neither outcome leaves one open for
      // the sections that follow.
      p_.files.close_all();
    } catch (const BasicError& e) {
      p_.files.close_all();
      say("Settings file tarvo.cfg");
      wrong("cannot be read: " + error_text(e.number()) +
            (e.error() == Error::FileNotFound
                 ? " (there is no tarvo.cfg in " + p_.fs.current_dir().str() +
                       ": run tarvo in the job's directory, where tarvo.cfg is)"
                 : " (" + (p_.fs.current_dir() / "tarvo.cfg").str() +
                       " is there but this user may not read it: run tarvo as the user "
                       "who owns it, or chmod u+r it)"));
      return false;
    }
    say("Settings in tarvo.cfg (" + std::to_string(lines) + " lines that are not comments)");
    for (int i = 0; i < 13; ++i) {
      std::string value = state_.settings[static_cast<size_t>(i)];
      std::string number = std::to_string(i + 1);
      // One-digit numbers get a blank in front, so that 4 and 10 line up.
      say("  " + std::string(number.size() < 2 ? " " : "") + number + " " + kMeaning[i] + ": " +
          (value.empty() ? "(empty)" : value));
    }
    // With 9 lines the message says that settings 10 to 11 are empty. Settings 12 and 13 may be
    // absent without a complaint.
    if (lines < 11)
      wrong("only " + std::to_string(lines) + " settings: settings " + std::to_string(lines + 1) +
            " to 11 are empty; a line missing shifts every setting after it");
    if (!is_number(setting(Setting::LeastFreeKilobytes)))
      wrong("setting 4 is not a number: the disk space guard reads it as " +
            text::trim_leading(number_text(static_cast<int64_t>(
                number_value(setting(Setting::LeastFreeKilobytes))))));
    if (!is_number(setting(Setting::DaysKept))) wrong("setting 10 is not a number of days");
    // The first letter alone counts, in either case, so "yes" is taken as Y. An empty setting
    // passes without a note.
    std::string report = text::upper(text::left(setting(Setting::JobReport), 1));
    if (report != "Y" && report != "A" && report != "N" && !report.empty())
      note("setting 11 begins with neither Y nor A: no job report is posted (Y after every run, "
           "A when something happened)");
    if (!setting(Setting::LostPartHours).empty() && !is_number(setting(Setting::LostPartHours)))
      note("setting 13 is not a number of hours: no lost part is asked for");
    // A setting in the place of its neighbour: a line was left out or added above it.
    bool shifted = looks_like_path(setting(Setting::LeastFreeKilobytes)) ||
                   looks_like_path(setting(Setting::DaysKept)) ||
                   is_number(setting(Setting::PartsDir)) || is_number(setting(Setting::JobDir)) ||
                   (!setting(Setting::JobReport).empty() && looks_like_path(setting(Setting::JobReport)));
    // An example: with the line of setting 4 left out, "C:\PARTS" moves up from setting 5 into its
    // place, and a path where the free kilytes belong gives the shift away. This comes on top of
    // the single complaints above.
    if (shifted)
      wrong("the settings look shifted: a number where a directory belongs or a directory "
            "where a number belongs; a line is missing or one too many above it");
    // True even when problems were found: the settings could be read, and the later sections can
    // still test them.
    return true;
  }

  // The number serves both the text and the lookup in kMeaning, so it must match the setting
  // passed. `written` asks for a write test as well.
  void directory_setting(Setting s, int number, bool written) {
    std::string why;
    auto host = directory(setting(s), why);
    std::string name = "setting " + std::to_string(number) + " (" + kMeaning[number - 1] + ")";
    if (!host) {
      wrong(name + " " + setting(s) + ": " + why);
      return;
    }
    note(name + " is " + host->str());
    if (written && !can_write(p_.io, *host)) wrong(name + ": " + host->str() + " is not writable for this user");
  }

  void directories() {
    say("Directories");
    directory_setting(Setting::PartsDir, 5, true);
    directory_setting(Setting::DecodedDir, 6, true);
    // Tested for existence alone, without asking whether this user may write there.
    directory_setting(Setting::MailDir, 7, false);
    directory_setting(Setting::JobDir, 9, true);
    std::string why;
    // If setting 9 names no directory the comparison is skipped, as the line before has already
    // reported that.
    if (auto job = directory(setting(Setting::JobDir), why); job && !same_directory(p_.io, *job, p_.fs.current_dir()))
      wrong("setting 9 is not the directory tarvo runs in (" + p_.fs.current_dir().str() +
            "): the run reads tarvo.cfg and tarvo.ptr here but saves the scan pointer there");
  }

  // Each step needs the one before: the path, the file, its summary, then the scan pointer. The
  // first that fails ends the section, so folders and new messages are looked at only with a
  // readable pointer.
  void message_base() {
    DosPath dirmes = message_directory_path(state_);
    const std::string& path = dirmes.text();
    say("Message base");
    HostPath host;
    try {
      host = p_.fs.file_path(dirmes, true);
    } catch (const BasicError& e) {
      wrong(path + ": " + error_text(e.number()));
      return;
    }
    if (!is_regular_file(p_.io, host)) {
      wrong(path + " (" + host.str() + ") does not exist: a run would make it empty and find no message");
      return;
    }
    DirectorySummary summary;
    try {
      summary = summarize_directory(p_, dirmes);
    } catch (const BasicError& e) {
      p_.files.close_all();
      wrong(path + " (" + host.str() + ") cannot be read: " + error_text(e.number()));
      return;
    }
    note(path + " is " + host.str() + ": " + std::to_string(summary.layout.length) + "-byte records, " +
         std::to_string(summary.records) + " records, last message number " +
         std::to_string(summary.last_number));
    int32_t pointer = 0;
    try {
      read_scan_pointer(state_, p_);
      p_.files.close_all();
      pointer = state_.scan_pointer;
    } catch (const BasicError& e) {
      p_.files.close_all();
      // A missing file and one with nothing to read get the same advice, to write a number into
      // it; other errors are given without it.
      wrong("scan pointer tarvo.ptr: " + error_text(e.number()) +
            (e.error() == Error::FileNotFound || e.error() == Error::InputPastEnd
                 ? " (put a message number in it: echo " + std::to_string(summary.last_number) +
                       " > tarvo.ptr starts at the last message)"
                 : ""));
      return;
    }
    // Reads the file a second time as plain text, because the number already read does not show
    // whether the file really held one.
    std::string ptr_text = text::trim_trailing(
        text::without_controls(read_whole(p_.io, p_.fs.file_path("tarvo.ptr", true)).value_or(""), 40));
    if (!is_number(ptr_text))
      wrong("tarvo.ptr holds \"" + ptr_text + "\", not a number: a run reads it as " +
            std::to_string(pointer) + " and scans from there; put the number in it: echo " +
            std::to_string(summary.last_number) + " > tarvo.ptr starts at the last message");
    // Subtracted in 64 bits, so that extreme numbers cannot overflow. Last message 1200 and
    // pointer 1150 give 50; a negative result means that the pointer is ahead. It counts numbers,
    // not messages, so gaps are included.
    int64_t behind = static_cast<int64_t>(summary.last_number) - pointer;
    note("scan pointer tarvo.ptr is " + std::to_string(pointer) + ": " + std::to_string(behind) +
         " message numbers behind the last message");
    if (pointer == 0 && summary.last_number > 0)
      note("a first run on an existing BBS scans every message from 0 and collects every 7PLUS "
           "file ever posted; to start at the last message: echo " +
           std::to_string(summary.last_number) + " > " + (p_.fs.current_dir() / "tarvo.ptr").str());
    if (behind < 0)
      wrong("the scan pointer is past the last message: no message is new until the BBS passes " +
            std::to_string(pointer));
    mail_folders();
    new_messages(path, summary, pointer);
  }

  // A message whose number ends in d lies in MAILd: a missing folder fails the run with 76.
  void mail_folders() {
    // Gathers the missing folders into one line, so that a wrong setting 7 counts as one problem
    // here and not as ten.
    std::string missing;
    for (int d = 0; d <= 9; ++d) {
      std::string folder = setting(Setting::MailDir) + "\\MAIL" + std::to_string(d);
      std::string why;
      if (!directory(folder, why)) missing += (missing.empty() ? "" : ", ") + folder;
    }
    if (!missing.empty())
      wrong("mail folder(s) " + missing + " do not exist: a message filed there fails the run "
            "with error 76; check setting 7 and the link to the BBS's message directory");
  }

  // The new messages' files, opened as the user running this check, as the run opens them.
  void new_messages(const std::string& path, const DirectorySummary& summary, int32_t pointer) {
    int64_t unreadable = 0, looked = 0;
    std::string first, why;
    // Two levels of errors: one from the directory file ends the section, while one from a message
    // file is counted inside the loop and the next record follows.
    try {
      p_.files.open(kCheckChannel, DosPath(path), Mode::Random, summary.layout.length);
      // Record positions start at 1, so the last one equals the number of records.
      for (int64_t position = 1; position <= summary.records; ++position) {
        DirRecord r = decode_record(p_.files.record(kCheckChannel, position), summary.layout);
        // Passes over records of kind 0, messages sent by the BBS itself and numbers up to and
        // including the pointer; none of these enter the counts.
        if (r.kind == 0 || r.sender == setting(Setting::BbsCall) || r.number <= pointer) continue;
        // The leading blank is trimmed before the last digit picks the folder: message 1234 is
        // looked for in MAIL4.
        std::string digits = text::trim_leading(number_text(r.number));
        std::string file = setting(Setting::MailDir) + "\\MAIL" + text::right(digits, 1) + "\\" +
                           message_file_name(r.number);
        ++looked;
        try {
          p_.files.open(kCheckMessageChannel, DosPath(file), Mode::Input);
          // Closed at once, for opening is the whole test and the next message needs the same
          // channel.
          p_.files.close(kCheckMessageChannel);
        } catch (const BasicError& e) {
          // Counts each failure but keeps the name and the error of the first alone, so the report
          // stays one line however many files fail.
          if (unreadable++ == 0) {
            first = file;
            why = error_text(e.number());
          }
        }
      }
    } catch (const BasicError& e) {
      p_.files.close_all();
      wrong(path + " cannot be read record by record: " + error_text(e.number()));
      return;
    }
    // Needed on the normal way out too, as DIRMES.SYS is still open after the loop.
    p_.files.close_all();
    if (unreadable == 0) {
      note(std::to_string(looked) + " new message file(s), each readable by this user");
      return;
    }
    wrong(std::to_string(unreadable) + " of the " + std::to_string(looked) +
          " new message files cannot be opened by this user, the first " + first + " (" + why +
          "): the run fails there; run tarvo as the user the BBS runs as (its files are mode 0600)");
  }

  void import_file() {
    say("Import file");
    HostPath host;
    try {
      host = p_.fs.file_path(state_.path(Setting::ImportFile), false);
    } catch (const BasicError& e) {
      wrong("setting 8 " + setting(Setting::ImportFile) + ": " + error_text(e.number()) +
            " (postings would wait in the outbox)");
      return;
    }
    HostPath dir = host.dir();
    if (is_regular_file(p_.io, host))
      note(setting(Setting::ImportFile) + " is " + host.str());
    else
      note(setting(Setting::ImportFile) + " is " + host.str() + " (not there now: the BBS has read it; "
           "the next posting makes it)");
    // When the import file is not there, its directory must be writable instead, because the next
    // posting has to create it.
    if (!can_write(p_.io, is_regular_file(p_.io, host) ? host : dir))
      wrong(host.str() + " cannot be written by this user: run tarvo as the user the BBS runs as");
    // The lock is looked for beside the import file on the host, wherever setting 8 leads.
    HostPath lock = dir / "mail.lck";
    std::optional<std::string> content;
    try {
      content = read_whole(p_.io, lock);
    } catch (const BasicError&) {
      // A lock that cannot be read is still a lock, so it gets empty content; no value at all
      // would mean that the import file is free.
      content = "";
    }
    if (!content) {
      note("mail.lck: none, the import file is free");
      return;
    }
    // Zero stands for a lock in which no TARVO process is named. A named process that is gone or
    // still runs is just noted; a lock of unknown origin is a problem.
    long id = lock_holder_id(*content);
    if (id != 0 && !process_exists(id))
      note("mail.lck " + lock.str() + " was left by TARVO process " + std::to_string(id) +
           ", which is gone: the next run takes it over");
    else if (id != 0)
      note("mail.lck " + lock.str() + " is held by process " + std::to_string(id) + ", which runs");
    else
      wrong("mail.lck " + lock.str() + " is held by another program; a run waits " +
            std::to_string(kImportLockWaitSeconds) +
            " seconds for it. If no program writes the import file, remove it: rm " + lock.str());
  }

  void outbox() {
    say("Outbox");
    auto path = outbox_path(state_, p_);
    if (!path) {
      // Counted as a problem because the outbox is where postings wait while the import file is
      // out of reach.
      wrong("no outbox: setting 9 names no directory, so a posting the import file cannot take "
            "is lost");
      return;
    }
    size_t waiting = 0;
    try {
      waiting = read_outbox(p_.io, *path).messages.size();
    } catch (const BasicError& e) {
      wrong(path->str() + " cannot be read: " + error_text(e.number()));
      return;
    }
    if (waiting == 0)
      note(path->str() + ": no message waits");
    else
      note(path->str() + ": " + std::to_string(waiting) +
           " message(s) wait; the next run posts them before its own");
  }

  void programs() {
    say("Programs (program directory " +
        (program_dir_ ? *program_dir_ : std::string("none")) + ", then PATH)");
    // A relative TARVO_PROGRAMS is reported first and hides the test of the program directory, so
    // one wrong variable does not give two complaints.
    if (const char* named = std::getenv("TARVO_PROGRAMS"); named && *named && named[0] != '/')
      wrong("TARVO_PROGRAMS=" + std::string(named) + " is not an absolute directory and is not used");
    else if (program_dir_ && !is_directory(p_.io, HostPath(*program_dir_)))
      wrong("the program directory " + *program_dir_ + " does not exist");
    const char* path = std::getenv("PATH");
    std::optional<std::string> scanner;
    for (const char* name : {"7plus", "SCAN"}) {
      // An unset PATH is searched as an empty one, which leaves the program directory as the place
      // to look.
      auto found = find_program(name, path ? path : "", program_dir_);
      if (found)
        note(std::string(name) + " is " + *found);
      else
        wrong(std::string(name) + " is not found: every run says \"Bad command or file name\"" +
              (std::string(name) == "SCAN" ? " and posts that the virus check was not done" : ""));
      // Remembered for the test after the loop: the virus database is examined only if the scanner
      // found lies under the program directory.
      if (std::string(name) == "SCAN") scanner = found;
    }
    // The database matters to the bundled adapter over ClamAV; a scanner of the sysop's
    // own keeps its own.
    if (scanner && program_dir_ && scanner->rfind(*program_dir_ + "/", 0) == 0) virus_database();
  }

  void virus_database() {
    const char* named = std::getenv("TARVO_CLAMAV_DB");
    // An empty TARVO_CLAMAV_DB counts as unset and the usual directory is taken.
    std::string dir = named && *named ? named : "/var/lib/clamav";
    std::vector<std::string> found;
    for (const std::string& name : file_names(p_.io, HostPath(dir))) {
      // The ending is taken from the last dot and must match exactly: "daily.cvd" counts, while
      // "daily.cvd.tmp" gives ".tmp" and does not. A name without a dot has no ending.
      auto dot = name.find_last_of('.');
      std::string kind = dot == std::string::npos ? "" : name.substr(dot);
      for (const char* k : {".cvd", ".cld", ".cud", ".hdb", ".hsb", ".ndb", ".ldb", ".mdb", ".msb"})
        if (kind == k) found.push_back(name);
    }
    // One file with a known ending is enough here; its contents are not looked at.
    if (found.empty()) {
      wrong("the scanner has no virus database in " + dir +
            ": every run posts a virus warning; install one with freshclam, or copy main.cvd, "
            "daily.cvd and bytecode.cvd there from a machine with internet");
      return;
    }
    std::string list;
    for (const auto& f : found) list += (list.empty() ? "" : ", ") + f;
    note("virus database " + dir + ": " + list);
  }

  // Adds the verdict as the last line, on the early way out as well. Notes do not influence it: a
  // report full of notes still says that a run would work.
  CheckReport finish() {
    say(report_.problems == 0
            ? "A run would work."
            : std::to_string(report_.problems) + " problem(s): a run would not work as it should.");
    return report_;
  }

  Platform& p_;
  const std::optional<std::string>& program_dir_;
  RunState state_;
  CheckReport report_;
};

}  // namespace

// The checker has its own run state, so the settings and the pointer it reads end with this call
// and do not reach a run's state.
CheckReport check_setup(Platform& p, const std::optional<std::string>& program_dir) {
  return Checker(p, program_dir).run();
}

}  // namespace tarvo

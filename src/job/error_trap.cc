// The error notice: its greeting, the time, the error number, section and item.
#include "job/error_trap.h"

#include <cctype>

#include "host/clock.h"
#include "host/host_probe.h"
#include "basic/text.h"
#include "basic/number_form.h"
#include "basic/text.h"

namespace tarvo {

// Section and item are read from the run state as the failed section left them, so nothing may
// reset them before this call. No error is caught here: one thrown while posting reaches the
// handlers in run_job, which then report the notice as "not posted".
Posting post_error_notice(RunState& state, Platform& p, int number) {
  std::vector<std::string> body{"", "Hello " + state.setting(Setting::SysopName) + ",", "",
                                "Error detected on " + p.clock.date_text() + " " + p.clock.time_text(),
                                // "Unpredicteble": the system's own spelling, kept byte for byte
                                "Unpredicteble error (" + printed(number) + ") during execution",
                                "In section : " + printed(state.section) + "Processing : " + text::visible(state.current_item)};
  if (!state.passed_over.empty()) body.push_back(state.passed_over + "; the next run goes on after it");
  body.push_back("");
  return post(state, p, to_sysop(state, "*** TARVO ERROR ***", std::move(body)));
}

// Builds text from the state alone and opens no file, so trap_failed can still use it when the
// trap itself has failed. The item and the passed-over remark appear only when set.
std::string failure_line(const RunState& state, int number, const std::string& notice_place) {
  std::string line = "error " + std::to_string(number) + " (" + error_text(number) +
                     ") in section " + std::to_string(state.section);
  if (!state.current_item.empty()) line += ", processing " + state.current_item;
  if (!state.passed_over.empty()) line += " (" + state.passed_over + ")";
  return line + "; the error notice was " + notice_place;
}

namespace {

// The directory settings that name no directory, each with the drive variable it lacks.
std::string missing_directories(const RunState& state, FileSystem& fs) {
  // Findings are joined by "; " into one line. An empty result means each setting looked at is
  // either unset or names a directory that is there.
  std::string out;
  for (Setting s : {Setting::PartsDir, Setting::DecodedDir, Setting::MailDir, Setting::JobDir}) {
    const std::string& dos = state.setting(s);
    if (dos.empty()) continue;
    bool there = false;
    try {
      // The made-up last name "X" makes the setting's own directory the parent that gets looked
      // up; no file X has to exist. A path that cannot be resolved throws BasicError and counts as
      // not there.
      there = is_directory(fs.io(), fs.parent_dir(DosPath(dos) / "X"));
    } catch (const BasicError&) {
    }
    if (there) continue;
    out += (out.empty() ? "" : "; ") + std::string("setting ") + std::to_string(static_cast<int>(s)) +
           " " + dos + " names no directory";
    // Only a path starting with a letter and a colon can lack a drive variable. For c:\parts with
    // no mapping for c, the hint names TARVO_DRIVE_C.
    if (dos.size() >= 2 && dos[1] == ':' && std::isalpha(static_cast<unsigned char>(dos[0])) &&
        !fs.drive_mapped(dos[0])) {
      std::string drive = text::upper(text::left(dos, 1));
      out += " (TARVO_DRIVE_" + drive + " is not set, so drive " + drive + ": is the host root /)";
    }
  }
  return out;
}

}  // namespace

// The first matching case wins, so the order matters: the same error number means different things
// in different sections, and the cases tied to a section's own file come before the general ones.
std::string what_to_fix(const RunState& state, int number, FileSystem& fs) {
  const std::string here = fs.current_dir().str();
  auto error = static_cast<Error>(number);
  // Both settings still empty is taken as the sign that the settings were never read; otherwise a
  // failure in section 1 is not blamed on tarvo.cfg.
  bool no_settings = state.setting(Setting::ImportFile).empty() && state.setting(Setting::JobDir).empty();
  if (state.section <= 1 && no_settings && error == Error::FileNotFound)
    return "there is no tarvo.cfg in " + here + ": start tarvo in the job's directory (setting 9)";
  if (state.section <= 1 && no_settings && error == Error::PathFileAccess)
    return "tarvo.cfg in " + here + " cannot be read by this user";
  if (state.section == 2 && error == Error::FileNotFound)
    return "there is no tarvo.ptr in " + here + ": echo 0 > " + (fs.current_dir() / "tarvo.ptr").str() +
           " (tarvo --check gives the last message number to start at)";
  if (state.section == 2 && error == Error::InputPastEnd)
    return "tarvo.ptr in " + here + " is empty: put a message number in it";
  if (error == Error::PathNotFound || error == Error::DeviceUnavailable) {
    // All four directory settings are checked, whichever section failed. The current item's folder
    // is named only when none of them turns out missing.
    std::string missing = missing_directories(state, fs);
    if (!missing.empty()) return missing;
    if (state.section == 4 && !state.current_item.empty())
      return "the folder of " + state.current_item + " does not exist (setting 7, its drive and the links to the BBS's files)";
  }
  if (error == Error::PathFileAccess && state.section == 4 && !state.current_item.empty())
    return "access to " + state.current_item + " was refused: run tarvo as the user the BBS runs as";
  if (error == Error::PermissionDenied)
    return "a read-only file system, or mail.lck held by another program (tarvo --check names its holder)";
  // Callers test for the empty string and then leave out their "to fix" part.
  return "";
}

}  // namespace tarvo

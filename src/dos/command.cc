// The job's own command interpreter: no shell, DOS paths mapped to host paths.
#include "dos/command.h"

#include "dos/platform.h"

#include "basic/error.h"
#include "basic/text.h"
#include "dos/name_index.h"
#include "host/disk_free.h"
#include "host/host_probe.h"
#include "host/program_log.h"
#include "host/spawn.h"

namespace tarvo {

// Runs the job's command lines: a line is split into words, DEL and ERASE are done here, and other
// names are looked up as host programs and started under limits and access rules.
// Platform::run_command is the way in and hands the line to HostCommandRunner::run, which parses
// it, finds the program, gathers its grants, waits for it and logs how it ended. settle supplies
// the free-space floor, the job directory and the log path that run relies on, and confines the
// job itself, so it has to come before the runs that need these.
ParsedCommand parse_command(const std::string& line) {
  ParsedCommand c;
  std::string word;
  bool quoted = false, had_quotes = false;
  // The added blank ends the last word, so no separate step is needed after the loop. Quotes are
  // dropped from the word, and had_quotes lets "" through as an empty word.
  for (char ch : line + " ") {
    if (ch == '"') {
      quoted = !quoted;
      had_quotes = true;
    } else if (ch == ' ' && !quoted) {
      if (!word.empty() || had_quotes) c.words.push_back(word);
      word.clear();
      had_quotes = false;
    } else {
      word += ch;
    }
  }
  // "> target" or ">target" as the last words
  size_t n = c.words.size();
  // Only the end of the line is looked at: "7plus A.P01 -y > NUL" leaves three words and the
  // target NUL, while a > further forward stays an ordinary argument.
  if (n >= 2 && c.words[n - 2] == ">") {
    c.redirect = c.words[n - 1];
    c.words.resize(n - 2);
  } else if (n >= 1 && c.words[n - 1].size() > 1 && c.words[n - 1][0] == '>') {
    c.redirect = c.words[n - 1].substr(1);
    c.words.resize(n - 1);
  }
  return c;
}

// The counterpart of parse_command, which takes the quotes off again: a path with a blank in it
// stays one argument.
std::string command_word(const std::string& word) {
  return word.find(' ') == std::string::npos ? word : "\"" + word + "\"";
}

// Decides which words run maps to host paths. Options such as -y and bare names without a drive or
// backslash reach the program as they were written.
bool is_dos_path(const std::string& word) {
  if (word.find('\\') != std::string::npos) return true;
  return word.size() >= 2 && word[1] == ':' &&
         ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z'));
}

namespace {

// One place to look: the exact name in any of its directories first, then ignoring case,
// the first in byte order of the names that differ only in case.
std::optional<HostPath> find_in(FileIo& io, const std::string& name, const std::vector<HostPath>& dirs) {
  for (const auto& d : dirs)
    if (is_runnable(io, d / name)) return d / name;
  for (const auto& d : dirs) {
    NameIndex names;
    for (const auto& n : file_names(io, d)) names.add(n);
    // A name that matches but cannot be run is passed over, and the search goes on to the next
    // spelling or directory.
    for (const auto& c : names.all(name))
      if (is_runnable(io, d / c)) return d / c;
  }
  return std::nullopt;
}

// Empty and relative entries are dropped, so the search path never leads into the current
// directory: "/usr/bin::bin:/bin" gives /usr/bin and /bin.
std::vector<HostPath> absolute_entries(const std::string& path) {
  std::vector<HostPath> dirs;
  std::string entry;
  for (char ch : path + ":") {
    if (ch == ':') {
      if (!entry.empty() && entry[0] == '/') dirs.emplace_back(entry);
      entry.clear();
    } else {
      entry += ch;
    }
  }
  return dirs;
}

// An empty answer means the program ended by itself; run tells the two cases apart by that.
std::string why_stopped(const SpawnOutcome& o, const Limits& l) {
  switch (o.stop) {
    case Stop::CpuTime: return "its CPU time limit of " + std::to_string(l.cpu_seconds) + " seconds";
    case Stop::FileSize: return "its file size limit of " + std::to_string(l.file_bytes) + " bytes";
    case Stop::WallTime: return "it ran longer than " + std::to_string(l.wall_seconds) + " seconds";
    case Stop::Signal:
      return "signal " + std::to_string(o.signal) +
             (l.memory_bytes ? " (its memory limit is " + std::to_string(l.memory_bytes >> 20) + " MiB)" : "");
    case Stop::None: break;
  }
  return "";
}

}  // namespace

std::optional<HostPath> find_program(FileIo& io, const std::string& program_name, const ProgramSearch& where) {
  if (program_name.empty() || program_name.find('/') != std::string::npos) return std::nullopt;
  std::vector<std::vector<HostPath>> places;
  // The program directory is a place of its own, searched in both ways before the path: 7PLUS
  // there wins over an exactly spelled 7plus on the path.
  if (where.program_dir) places.push_back({*where.program_dir});
  places.push_back(absolute_entries(where.search_path));
  for (const auto& dirs : places)
    if (auto found = find_in(io, program_name, dirs)) return found;
  return std::nullopt;
}

ProgramSearch HostCommandRunner::search() const {
  return {program_dir_ ? std::optional<HostPath>(*program_dir_) : std::nullopt, search_path()};
}

void HostCommandRunner::del(const ParsedCommand& command) {
  if (command.words.size() < 2) {
    screen_.print("Required parameter missing");
    return;
  }
  try {
    // Only the first parameter is deleted. A BASIC error becomes a line on the screen, so a
    // missing file does not end the job.
    files_.remove(DosPath(command.words[1]));
  } catch (const BasicError& e) {
    screen_.print(e.error() == Error::FileNotFound ? "File not found" : error_text(e.number()));
  }
}

void HostCommandRunner::grant(std::vector<Grant>& grants, const std::string& dos_dir, Access access) {
  try {
    // The X is only a name to take the parent of, which gives the host directory of dos_dir
    // itself; no such file has to exist.
    grants.push_back({fs_.parent_dir(DosPath(dos_dir) / "X").str(), access});
  } catch (const BasicError&) {
    // a directory that is not there: the program finds it missing too
  }
}

std::vector<Grant> HostCommandRunner::grants_for(const Reach& reach, const std::string& program) {
  std::vector<Grant> grants = system_grants();
  grants.push_back({program, Access::Execute});
  // A command that names no directory and no report gets the current directory to work in. Naming
  // any of them takes that default away.
  if (reach.read_write.empty() && reach.read.empty() && !reach.report)
    grants.push_back({fs_.current_dir().str(), Access::ReadWrite});
  for (const auto& d : reach.read_write) grant(grants, d, Access::ReadWrite);
  for (const auto& d : reach.read) grant(grants, d, Access::Read);
  if (reach.virus_database)
    for (const auto& d : virus_database_dirs()) grants.push_back({d, Access::Read});
  return grants;
}

uint64_t HostCommandRunner::file_limit() {
  // No program writes the disk below the guard of setting 4; a report still fits.
  double room = 0;
  try {
    room = static_cast<double>(HostDiskSpace(fs_.current_dir().str()).free_space()) -
           least_free_kilobytes_ * 1024.0;
  } catch (const BasicError&) {
    room = static_cast<double>(kProgramFileBytes);
  }
  // Tested before the cast, since room is negative when the disk is already below the guard and a
  // negative double has no valid unsigned value. With 20 MiB free and a guard of 10240 kilobytes,
  // 10 MiB is left, or kProgramFileBytes if that is less.
  if (room < 65536.0) return 65536;
  return room < static_cast<double>(kProgramFileBytes) ? static_cast<uint64_t>(room) : kProgramFileBytes;
}

void HostCommandRunner::settle(const JobPlaces& places) {
  least_free_kilobytes_ = places.least_free_kilobytes;
  // The programs started later inherit the job's own confinement and cannot widen it, so whatever
  // any of them needs must be in this list before confine_self at the end.
  std::vector<Grant> grants = system_grants();
  if (program_dir_) {
    grants.push_back({*program_dir_, Access::Execute});
    // A program there may be a link to one elsewhere: the rule follows it.
    for (const auto& name : file_names(fs_.io(), HostPath(*program_dir_)))
      grants.push_back({(HostPath(*program_dir_) / name).str(), Access::Execute});
  }
  for (const auto& d : absolute_entries(search_path())) grants.push_back({d.str(), Access::Execute});
  for (const char* name : {"7plus", "SCAN"})  // and where a link there leads
    if (auto found = find_program(fs_.io(), name, search()))
      grants.push_back({found->str(), Access::Execute});
  for (const auto& d : virus_database_dirs()) grants.push_back({d, Access::Read});
  grants.push_back({"/proc", Access::Read});  // whether the process of a stale lock lives
  grants.push_back({fs_.current_dir().str(), Access::ReadWrite});
  for (const auto& d : places.read) grant(grants, d, Access::Read);
  for (const auto& d : places.read_write) grant(grants, d, Access::ReadWrite);
  try {
    job_dir_ = fs_.parent_dir(DosPath(places.job_dir) / "X").str();
    log_ = HostPath(job_dir_) / "tarvo.prg";
  } catch (const BasicError&) {
    // Without a job directory, run keeps no program log and makes no scratch directory, but
    // programs still run.
    job_dir_.clear();
    log_.reset();
  }
  settled_ = true;
  job_confined_ = confine_self(grants);
}

std::string HostCommandRunner::protection() const {
  if (landlock_abi() == 0) return protection_text();
  // Failure is reported only once settle has tried; before that the text tells what the job is
  // going to do.
  return protection_text() + (settled_ && !job_confined_ ? "; the job could not confine itself"
                                                         : "; the job confines itself to its directories");
}

void HostCommandRunner::run(const std::string& command_line, const Reach& reach) {
  ParsedCommand command = parse_command(command_line);
  if (command.words.empty()) return;
  // Tested before any lookup, so a host program called del is never started.
  if (text::upper(command.words[0]) == "DEL" || text::upper(command.words[0]) == "ERASE") {
    del(command);
    return;
  }
  const std::string& program_word = command.words[0];
  std::optional<std::string> program;
  // A program word with a path in it is taken as it stands and not searched for; only a bare name
  // goes through find_program.
  if (is_dos_path(program_word) || program_word.find('/') != std::string::npos) {
    HostPath host = fs_.argument_path(DosPath(program_word));
    if (is_runnable(fs_.io(), host)) program = host.str();
  } else {
    if (auto found = find_program(fs_.io(), program_word, search())) program = found->str();
  }
  if (!program) {
    screen_.print("Bad command or file name");
    return;
  }

  SpawnRequest request;
  request.program = *program;
  request.argv.push_back(program_word);
  for (size_t i = 1; i < command.words.size(); ++i)
    request.argv.push_back(is_dos_path(command.words[i]) ? fs_.argument_path(DosPath(command.words[i])).str()
                                                         : command.words[i]);
  // NUL in any letter case sets no output file, so none of that name is made.
  if (command.redirect && text::upper(*command.redirect) != "NUL")
    request.stdout_file = fs_.file_path(DosPath(*command.redirect), false).str();

  // The report is made here, empty, so the ruleset can name it; one the program never
  // wrote goes again, as if it had never been.
  std::optional<std::string> report;
  if (reach.report) {
    report = fs_.file_path(DosPath(*reach.report), false).str();
    create_empty_file(*report);
  }
  // Declared out here so that the directory lasts until run returns, longer than the program that
  // uses it.
  std::optional<TempDirectory> scratch;
  std::vector<std::string> extra_env;
  std::vector<Grant> grants = grants_for(reach, *program);
  if (report) grants.push_back({*report, Access::WriteFile, true});
  if (reach.scratch && !job_dir_.empty()) {
    scratch.emplace(job_dir_);
    grants.push_back({scratch->path(), Access::ReadWrite, true});
    extra_env.push_back("TMPDIR=" + scratch->path());
  }
  request.env = clean_environment(extra_env);
  Ruleset ruleset(grants, &rule_sources_);
  request.ruleset = &ruleset;
  // Worked out anew for each program, as the free space behind file_limit changes from one run to
  // the next.
  request.limits = lowered_to_own({kProgramCpuSeconds, file_limit(),
#ifdef TARVO_NO_MEMORY_LIMIT
                                   0,
#else
                                   kProgramMemoryBytes,
#endif
                                   0});
  UniqueFd output = output_buffer();
  request.output_fd = output.get();
  SpawnOutcome outcome = spawn_and_wait(request);
  if (report) remove_if_untouched(*report);

  std::string shown = visible_controls(command_line);
  std::string why = why_stopped(outcome, request.limits);
  if (!why.empty()) stopped_.push_back(shown + ": stopped, " + why);
  if (log_) {
    std::string text = output_tail(output.get(), kProgramLogBytes / 2);
    // Ends an unfinished last line, so the status line below starts on a line of its own; a
    // program without output adds nothing here.
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    append_program_log(fs_.io(), *log_, "== " + log_stamp() + " " + command_line + "\r\n" + text +
                                  (why.empty() ? "== exit status " + std::to_string(outcome.status)
                                               : "== stopped: " + why) +
                                  "\r\n");
  }
}


void Platform::run_command(const std::string& line, const Reach& reach) {
  // A line of 124 characters still passes; a longer one fails before the screen is flushed or
  // anything runs.
  if (line.size() > 124) fail(Error::IllegalFunctionCall);
  screen.flush();
  commands.run(line, reach);
  fs.after_command();
}

}  // namespace tarvo

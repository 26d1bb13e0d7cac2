// The job's own command interpreter: no shell, DOS paths mapped to host paths.
#include "dos/command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "basic/error.h"
#include "host/handles.h"
#include "basic/text.h"

extern char** environ;

namespace tarvo {

ParsedCommand parse_command(const std::string& line) {
  ParsedCommand c;
  std::string word;
  bool quoted = false, had_quotes = false;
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
  if (n >= 2 && c.words[n - 2] == ">") {
    c.redirect = c.words[n - 1];
    c.words.resize(n - 2);
  } else if (n >= 1 && c.words[n - 1].size() > 1 && c.words[n - 1][0] == '>') {
    c.redirect = c.words[n - 1].substr(1);
    c.words.resize(n - 1);
  }
  return c;
}

std::string command_word(const std::string& word) {
  return word.find(' ') == std::string::npos ? word : "\"" + word + "\"";
}

bool is_dos_path(const std::string& word) {
  if (word.find('\\') != std::string::npos) return true;
  return word.size() >= 2 && word[1] == ':' &&
         ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z'));
}

namespace {

bool runnable(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(host.c_str(), X_OK) == 0;
}

// The child's file set-up, released however the spawn ends.
struct SpawnActions {
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t actions;
};

// One place to look: the exact name in any of its directories first, then ignoring case.
std::optional<std::string> find_in(const std::string& name, const std::vector<std::string>& dirs) {
  for (const auto& d : dirs)
    if (runnable((HostPath(d) / name).str())) return (HostPath(d) / name).str();
  std::string key = text::upper(name);
  for (const auto& d : dirs) {
    std::vector<std::string> candidates;
    if (DirHandle dir{::opendir(d.c_str())}) {
      while (dirent* e = ::readdir(dir.get()))
        if (text::upper(e->d_name) == key) candidates.push_back(e->d_name);
    }
    std::sort(candidates.begin(), candidates.end());
    for (const auto& c : candidates)
      if (runnable((HostPath(d) / c).str())) return (HostPath(d) / c).str();
  }
  return std::nullopt;
}

std::vector<std::string> absolute_entries(const std::string& path) {
  std::vector<std::string> dirs;
  std::string entry;
  for (char ch : path + ":") {
    if (ch == ':') {
      if (!entry.empty() && entry[0] == '/') dirs.push_back(entry);
      entry.clear();
    } else {
      entry += ch;
    }
  }
  return dirs;
}

}  // namespace

std::optional<std::string> find_program(const std::string& name, const std::string& path,
                                        const std::optional<std::string>& program_dir) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  std::vector<std::vector<std::string>> places;
  if (program_dir) places.push_back({*program_dir});
  places.push_back(absolute_entries(path));
  for (const auto& dirs : places)
    if (auto found = find_in(name, dirs)) return found;
  return std::nullopt;
}

void HostCommandRunner::del(const ParsedCommand& command) {
  if (command.words.size() < 2) {
    screen_.print("Required parameter missing");
    return;
  }
  try {
    files_.remove(DosPath(command.words[1]));
  } catch (const BasicError& e) {
    screen_.print(e.error() == Error::FileNotFound ? "File not found" : error_text(e.number()));
  }
}

void HostCommandRunner::run(const std::string& command_line) {
  ParsedCommand command = parse_command(command_line);
  if (command.words.empty()) return;
  if (text::upper(command.words[0]) == "DEL" || text::upper(command.words[0]) == "ERASE") {
    del(command);
    return;
  }
  const std::string& program_word = command.words[0];
  std::optional<std::string> program;
  if (is_dos_path(program_word) || program_word.find('/') != std::string::npos) {
    std::string host = fs_.argument_path(DosPath(program_word)).str();
    if (runnable(host)) program = host;
  } else {
    const char* path = std::getenv("PATH");
    program = find_program(program_word, path ? path : "", program_dir_);
  }
  if (!program) {
    screen_.print("Bad command or file name");
    return;
  }

  std::vector<std::string> args{program_word};
  for (size_t i = 1; i < command.words.size(); ++i)
    args.push_back(is_dos_path(command.words[i]) ? fs_.argument_path(DosPath(command.words[i])).str()
                                                 : command.words[i]);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::string out = "/dev/null";
  bool redirected = command.redirect.has_value();
  if (redirected && text::upper(*command.redirect) != "NUL")
    out = fs_.file_path(DosPath(*command.redirect), false).str();

  SpawnActions actions;
  posix_spawn_file_actions_addopen(&actions.actions, 0, "/dev/null", O_RDONLY, 0);
  if (redirected)
    posix_spawn_file_actions_addopen(&actions.actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0666);
  pid_t pid = 0;
  int started =
      ::posix_spawn(&pid, program->c_str(), &actions.actions, nullptr, argv.data(), environ);
  if (started != 0)
    fail(started == ENOMEM || started == EAGAIN ? Error::OutOfMemory : Error::IllegalFunctionCall);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace tarvo

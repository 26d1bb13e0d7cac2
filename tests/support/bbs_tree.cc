/*
 * Builds a directory tree for the job under test, runs the job in it and prepares what it left for
 * comparison. The constructor lays out directories, settings, pointer and console input; tests
 * then add messages or rewrite those files before run() or start(). All state passes through
 * files, so what one run leaves is there for the next. environment() points the job at this tree,
 * and run() also sorts the programs' log into command records and stdin text. The free functions
 * at the end build expected texts and cut or mask actual ones.
 */
#include "support/bbs_tree.h"

#include <algorithm>
#include <regex>
#include <thread>

#include <signal.h>

namespace tarvo::testing {

BbsTree::BbsTree(int record_length, Decoder decoder)
    : record_length_(record_length), programs_(TARVO_TEST_TOOLS) {
  for (auto d : {job(), parts(), decoded(), dirmes().parent_path(), mail()})
    fs::create_directories(d);
  // For the real codec a program directory of its own is made, with links that pair the codec,
  // under the name 7plus, with the SCAN from the test tools. Otherwise the test tools' directory
  // is used as it is.
  if (decoder == Decoder::Codec) {
    programs_ = root() / "programs";
    fs::create_directories(programs_);
    fs::create_symlink(TARVO_CODEC, programs_ / "7plus");
    fs::create_symlink(fs::path(TARVO_TEST_TOOLS) / "SCAN", programs_ / "SCAN");
  }
  // One directory for each possible last digit of a message number; add_message() files by that
  // digit.
  for (int i = 0; i < 10; ++i) fs::create_directories(mail() / ("mail" + std::to_string(i)));
  write_bytes(dirmes(), "");
  // The position of an entry is its meaning, since write_settings() writes them one to a line
  // without names. The empty last one still takes a line.
  settings = {"QQ0BBS",          "QQ0SYS",          "Sysop",          "0",
              "C:\\TARVO\\PARTS", "C:\\TARVO\\DECODED", "C:\\FBB\\MAIL", "C:\\FBB\\MAIL\\MAIL.IN",
              "C:\\TARVO",       "7",               "Y",              ""};
  write_settings();
  set_pointer(" 0 \r\n");
  write_bytes(console_input(), "Y\r\nY\r\n\r\n");
}

// Replaces the whole file from `settings`. A test that changes `settings` must call this again
// before a run, as the constructor has already written the file.
void BbsTree::write_settings() {
  std::string text = "# tarvo settings for a test\r\n";
  for (const auto& s : settings) text += s + "\r\n";
  write_bytes(job() / "tarvo.cfg", text);
}

void BbsTree::set_pointer(const std::string& content) { write_bytes(job() / "tarvo.ptr", content); }

void BbsTree::add_record(char kind, int64_t number, const std::string& sender) {
  add_records({{kind, number, sender}});
}

// Appends, so records stand in the order in which they were added, across calls too.
void BbsTree::add_records(const std::vector<DirmesRecord>& records) {
  append_bytes(dirmes(), encode_dirmes(record_length_, records));
}

void BbsTree::add_message(int64_t number, const std::string& sender, const std::string& body,
                          char kind) {
  add_record(kind, number, sender);
  std::string digits = std::to_string(number);
  // Pads names to eight characters: 42 becomes mail2/m_000042.mes, 1234567 becomes
  // mail7/m1234567.mes, and 12345678 becomes mail8/12345678.mes without the m.
  std::string name = digits.size() <= 6 ? "m_" + std::string(6 - digits.size(), '0') + digits
                                        : (digits.size() == 7 ? "m" + digits : digits);
  write_bytes(mail() / ("mail" + digits.substr(digits.size() - 1)) / (name + ".mes"), body);
}

Environment BbsTree::environment(const Environment& extra) const {
  Environment env = sanitizer_settings();
  // The tree's programs go first: as the job's program directory, and first on PATH.
  env["TARVO_PROGRAMS"] = programs_.string();
  env["PATH"] = programs_.string() + ":/usr/bin:/bin";
  env["TARVO_DRIVE_C"] = root().string();
  env["HOME"] = root().string();
  // Applied last, so a test can override any of the values above. STANDIN_ERR_FILE is read at this
  // moment: the program gets the text as it was before the start, or an empty one if the file does
  // not exist.
  for (const auto& [k, v] : extra) {
    // The stand-ins run confined, as the job's programs do: they get only TARVO_
    // variables, and read no file outside the parts and decoded-files directories.
    if (k == "STANDIN_ERR_FILE")
      env["TARVO_STANDIN_ERR_TEXT"] = fs::exists(v) ? read_bytes(v) : "";
    else if (k.rfind("STANDIN_", 0) == 0)
      env["TARVO_" + k] = v;
    else
      env[k] = v;
  }
  return env;
}

namespace {

// Before the first run there may be no log yet, which counts as an empty one.
std::string read_if_there(const fs::path& file) { return fs::exists(file) ? read_bytes(file) : ""; }

}  // namespace

BbsTree::Result BbsTree::run(const Environment& extra, const std::vector<std::string>& args) const {
  // Taken before the start, because the log grows over several runs and only the part added by
  // this one is wanted.
  std::string before = read_if_there(program_log());
  // The launcher, if a test has set one, comes first and receives the job's binary and arguments
  // as its own arguments.
  std::vector<std::string> argv = launcher;
  argv.push_back(TARVO_BINARY);
  argv.insert(argv.end(), args.begin(), args.end());
  Result r;
  if (extra.count("STANDIN_KILL_JOB")) {
    // The stand-in decoder says when it runs; the job is killed then, outside its reach.
    ChildProcess child(argv, job(), environment(extra), console_input(), errors_file());
    fs::path marker = decoded() / ".standin-kill-me";
    auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Also reached when the deadline passes without a marker, so a decoder that never starts
    // cannot hold up the test for good.
    child.signal(SIGKILL);
    r = child.wait(kRunTimeout);
    // A marker left here would get the job of the next such run killed at once, before its decoder
    // had started.
    fs::remove(marker);
  } else {
    r = run_program(argv, job(), environment(extra), kRunTimeout, console_input(), errors_file());
  }
  r.errors = read_bytes(errors_file());
  // The stand-ins' records of this run, from the programs' log into commands.log.
  std::string after = read_if_there(program_log());
  // If the log no longer begins with its earlier content it was written anew, and all of it
  // belongs to this run.
  std::string added = after.rfind(before, 0) == 0 ? after.substr(before.size()) : after;
  std::string records, input;
  size_t at = 0;
  while (at < added.size()) {
    size_t end = added.find('\n', at);
    std::string line = added.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? added.size() : end + 1;
    if (line.rfind("7plus [", 0) == 0 || line.rfind("SCAN [", 0) == 0) records += line + "\n";
    // Drops the seven characters of "stdin [" and the closing bracket: "stdin [Y]" has nine
    // characters and gives "Y". Several such lines are joined with nothing between them.
    if (line.rfind("stdin [", 0) == 0) input += line.substr(7, line.size() - 8);
  }
  // Records collect over the runs of one tree, while the stdin text written below replaces that of
  // an earlier run.
  if (!records.empty()) append_bytes(log(), records);
  if (auto stdin_file = extra.find("STANDIN_STDIN"); stdin_file != extra.end())
    write_bytes(stdin_file->second, input);
  return r;
}

// Returns with the job still running, for tests that act on it meanwhile. It uses no launcher or
// errors file and copies nothing from the programs' log; that is done only in run().
std::unique_ptr<ChildProcess> BbsTree::start(const Environment& extra) const {
  return std::make_unique<ChildProcess>(std::vector<std::string>{TARVO_BINARY}, job(),
                                        environment(extra), console_input());
}

std::string test_data(const std::string& name) {
  return read_bytes(fs::path(TARVO_TEST_DATA) / name);
}

// Expects bare LF. A text that already has CRLF would end up with two CRs before each LF.
std::string crlf(const std::string& lf_text) {
  std::string out;
  for (char c : lf_text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

std::string error_report(const std::string& to, const std::string& err, const std::string& body) {
  return "SP " + to + " < QQ0BBS\r\nError report : " + err +
         "\r\n\r\nHello OM,\r\n\r\nPlease be so kind to send a correction file to :\r\n"
         "QQ0BBS @ QQ0BBS\r\n\r\n" + body + "\r\n73's from QQ0BBS_BBS\r\n/EX\r\n";
}

std::string reports_in(const BbsTree& bbs) {
  std::string all = bbs.read(bbs.import_file());
  // Keeps what stands before the job's own report. Without such a report find() gives npos, and
  // the whole import file is returned.
  return all.substr(0, all.find("SP QQ0SYS < TARVO\r\nTARVO Job Report"));
}

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename());
  // Directory iteration has no fixed order; sorting makes the list comparable with a written-out
  // one.
  std::sort(names.begin(), names.end());
  return names;
}

// One "path=content" string per entry, so comparing two snapshots shows added, removed and changed
// files. Directories have empty content. Leaving out a directory drops only its own entry;
// `left_out` is still asked about everything inside it.
std::vector<std::string> snapshot(const BbsTree& bbs,
                                  const std::function<bool(const fs::path&)>& left_out) {
  std::vector<std::string> files;
  for (auto& e : fs::recursive_directory_iterator(bbs.root()))
    if (!left_out || !left_out(e.path()))
      files.push_back(e.path().string() + "=" + (e.is_regular_file() ? read_bytes(e.path()) : ""));
  std::sort(files.begin(), files.end());
  return files;
}

// Replaces what differs from run to run, so that reports can be compared as text: 12:34:56 becomes
// HH:MM:SS. The free space may carry a minus sign, which is masked along with the digits.
std::string masked(const std::string& text) {
  std::string out = std::regex_replace(text, std::regex("\\d\\d-\\d\\d-\\d\\d\\d\\d"), "MM-DD-YYYY");
  out = std::regex_replace(out, std::regex("\\d\\d:\\d\\d:\\d\\d"), "HH:MM:SS");
  return std::regex_replace(out, std::regex("(Free disk space after job  : )[ -]\\d+ KBytes"),
                            "$1 N KBytes");
}

// Cuts after each /EX line and keeps that line with its message, so the pieces joined together
// give the input again. "a\r\n/EX\r\nb" yields "a\r\n/EX\r\n" and "b".
std::vector<std::string> import_messages(const std::string& bytes) {
  std::vector<std::string> messages;
  size_t start = 0, line = 0;
  while (line < bytes.size()) {
    size_t end = bytes.find('\n', line);
    end = end == std::string::npos ? bytes.size() : end + 1;
    std::string text = bytes.substr(line, end - line);
    // The whole line must match, so /EX within a line of text ends nothing. The form without a
    // line end covers a file that stops right after it.
    if (text == "/EX\r\n" || text == "/EX\n" || text == "/EX") {
      messages.push_back(bytes.substr(start, end - start));
      start = end;
    }
    line = end;
  }
  // Text after the last /EX is returned as a message too, so an unfinished one shows up in the
  // comparison.
  if (start < bytes.size()) messages.push_back(bytes.substr(start));
  return messages;
}

}  // namespace tarvo::testing

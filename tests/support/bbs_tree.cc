#include "support/bbs_tree.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

namespace tarvo::testing {

BbsTree::BbsTree(int record_length) : record_length_(record_length) {
  for (auto d : {job(), parts(), decoded(), dirmes().parent_path(), mail()})
    fs::create_directories(d);
  for (int i = 0; i < 10; ++i) fs::create_directories(mail() / ("mail" + std::to_string(i)));
  write_bytes(dirmes(), "");
  settings = {"QQ0BBS",          "QQ0SYS",          "Sysop",          "0",
              "C:\\TARVO\\PARTS", "C:\\TARVO\\DECODED", "C:\\FBB\\MAIL", "C:\\FBB\\MAIL\\MAIL.IN",
              "C:\\TARVO",       "7",               "Y",              ""};
  write_settings();
  set_pointer(" 0 \r\n");
}

void BbsTree::write_settings() {
  std::string text = "# tarvo settings for a test\r\n";
  for (const auto& s : settings) text += s + "\r\n";
  write_bytes(job() / "tarvo.cfg", text);
}

void BbsTree::set_pointer(const std::string& content) { write_bytes(job() / "tarvo.ptr", content); }

void BbsTree::add_record(char kind, int64_t number, const std::string& sender) {
  std::string record(static_cast<size_t>(record_length_), '\0');
  record[0] = kind;
  int width = record_length_ == 194 ? 4 : 8;
  for (int i = 0; i < width; ++i) record[2 + i] = static_cast<char>((number >> (8 * i)) & 0xFF);
  size_t sender_at = record_length_ == 194 ? 62 : 74;
  record.replace(sender_at, std::min<size_t>(sender.size(), 7), sender.substr(0, 7));
  write_bytes(dirmes(), read_bytes(dirmes()) + record);
}

void BbsTree::add_message(int64_t number, const std::string& sender, const std::string& body,
                          char kind) {
  add_record(kind, number, sender);
  std::string digits = std::to_string(number);
  std::string name = digits.size() <= 6 ? "m_" + std::string(6 - digits.size(), '0') + digits
                                        : (digits.size() == 7 ? "m" + digits : digits);
  write_bytes(mail() / ("mail" + digits.substr(digits.size() - 1)) / (name + ".mes"), body);
}

BbsTree::Result BbsTree::run(const std::map<std::string, std::string>& env) const {
  std::string command = "cd '" + job().string() + "' && env TARVO_DRIVE_C='" + root().string() +
                        "' PATH='" + TARVO_TEST_TOOLS + ":/usr/bin:/bin' STANDIN_LOG='" +
                        log().string() + "'";
  for (const auto& [k, v] : env) command += " " + k + "='" + v + "'";
  command += " '" TARVO_BINARY "' 2>&1 </dev/null";
  Result r;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string test_data(const std::string& name) {
  return read_bytes(fs::path(TARVO_TEST_DATA) / name);
}

std::string crlf(const std::string& lf_text) {
  std::string out;
  for (char c : lf_text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

std::string masked(const std::string& text) {
  std::string out = std::regex_replace(text, std::regex("\\d\\d-\\d\\d-\\d\\d\\d\\d"), "MM-DD-YYYY");
  out = std::regex_replace(out, std::regex("\\d\\d:\\d\\d:\\d\\d"), "HH:MM:SS");
  return std::regex_replace(out, std::regex("(Free disk space after job  : )[ -]\\d+ KBytes"),
                            "$1 N KBytes");
}

}  // namespace tarvo::testing

// The command line of the 7plus program.
#include "sevenplus/command.h"

#include <cctype>
#include <charconv>

#include "sevenplus/decode_command.h"
#include "sevenplus/failure.h"

namespace sevenplus {
namespace {

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The whole argument must be digits, so "12k" is refused along with 0, negative and overflowing
// values. Refusing 0 matters because 0 in a Command field means the option was not given.
// Advancing i makes the caller's loop skip the value.
long number_after(const std::string& option, int& i, int argc, const char* const* argv) {
  if (i + 1 >= argc) throw Failure(kExitUsage, option + " needs a number.");
  std::string_view s = argv[++i];
  long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v <= 0)
    throw Failure(kExitUsage, option + " needs a positive number, not '" + std::string(s) + "'.");
  return v;
}

// The next argument is taken whatever it looks like: "-t -y" makes "-y" the trailer and does not
// set overwrite.
std::string text_after(const std::string& option, int& i, int argc, const char* const* argv) {
  if (i + 1 >= argc) throw Failure(kExitUsage, option + " needs an argument.");
  return argv[++i];
}

// Caps the value before narrowing it to int: 250000 becomes 100000.
int small(long v) { return v > 100000 ? 100000 : static_cast<int>(v); }

}  // namespace

Command parse_command(int argc, const char* const* argv) {
  Command c;
  bool have_file = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A lone "-" and an empty argument count as plain ones. An empty first argument takes the
    // file's place and is refused after the loop.
    if (a.size() < 2 || a[0] != '-') {
      if (!have_file) {
        c.file = a;
        have_file = true;
      } else {
        c.more.push_back(a);
      }
      continue;
    }
    // Only the copy used for matching is lower-cased; messages show the option as typed.
    std::string o = lower(a);
    if (o == "-s") c.lines_per_part = small(number_after(a, i, argc, argv));
    else if (o == "-sp") c.parts = small(number_after(a, i, argc, argv));
    else if (o == "-sb") c.part_bytes = number_after(a, i, argc, argv);
    else if (o == "-y") c.overwrite = true;
    else if (o == "-k") c.kill = true;
    else if (o == "-lost") c.ask_for_lost_parts = true;
    else if (o == "-p") c.cr_line_ends = true;
    else if (o == "-j") c.join = true;
    else if (o == "-x") c.extract = true;
    else if (o == "-t") c.trailer = text_after(a, i, argc, argv);
    else if (o == "-send") c.send_to = text_after(a, i, argc, argv);
    else if (o == "-r") c.resend = text_after(a, i, argc, argv);
    else throw Failure(kExitUsage, "Unknown option '" + a + "'.");
  }
  if (!have_file || c.file.empty()) throw Failure(kExitUsage, "No file given.");
  // Counts the size options that were given: "-s 50 -sp 3" adds up to 2 and is refused. Repeating
  // one of them merely replaces its value.
  int sizes = (c.lines_per_part != 0) + (c.parts != 0) + (c.part_bytes != 0);
  if (sizes > 1) throw Failure(kExitUsage, "Give only one of -s, -sp and -sb.");
  return c;
}

Action action_of(const Command& c) {
  if (c.extract) return Action::Extract;
  std::string name = c.file;
  // The directory goes first, so that a dot in it is not taken for the extension: "a.err/data" has
  // none.
  auto slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  auto dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : lower(name.substr(dot + 1));
  if (ext == "err") return Action::MakeCorrection;
  if (ext == "7pl" || ext == "cor") return Action::Decode;
  // The name alone decides here and the file is not opened: "P0A" and "c1f" are decoded. "c00" and
  // "p00" are left to the look inside the file below.
  if (ext.size() == 3 && (ext[0] == 'c' || ext[0] == 'p') && std::isxdigit(static_cast<unsigned char>(ext[1])) &&
      std::isxdigit(static_cast<unsigned char>(ext[2])) && ext != "c00" && ext != "p00")
    return Action::Decode;
  // A joined file or a saved message holding parts is decoded, not encoded once more.
  return holds_parts(c.file) ? Action::Decode : Action::Encode;
}

}  // namespace sevenplus

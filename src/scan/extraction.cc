// Copies from the first marker line to the end of the message, every line ending CR LF.
#include "scan/extraction.h"

#include <cstdio>

#include "settings/part_reference.h"
#include "state/channels.h"
#include "state/progress_screen.h"
#include "system/error.h"
#include "system/text.h"

namespace tarvo {

namespace {

// Names come from any station on the air: a name is a name, never a path.
void refuse_path(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos) fail(Error::BadFileName);
}

// Leaves the message's last line as the current line, for the correction test after a part.
void copy_to_end(Platform& p, std::string& current_line) {
  p.files.write_line(kCopyChannel, current_line);
  while (!p.files.at_end(kMessageChannel)) {
    current_line = p.files.read_line(kMessageChannel);
    p.files.write_line(kCopyChannel, current_line);
  }
}

}  // namespace

bool is_part_marker(const std::string& line) { return text::position(line, "go_7+.") > 0; }

bool is_correction_marker(const std::string& line) {
  return text::position(line, "go_text.") >= 2 && text::position(line, ".COR") > 0;
}

std::string base_name_of(const std::string& marker) {
  int point = text::position(marker, ".", 10);
  int count = point - 20;
  if (count < 0) fail(Error::IllegalFunctionCall);
  return text::middle(text::trim_leading(marker), 19, count);
}

std::string part_number_of(const std::string& marker) {
  // The decoder names parts by their number in two hexadecimal digits (.p0a for part 10).
  std::string digits = text::middle(marker, 9, 3);
  if (digits.size() == 3 && digits.find_first_not_of("0123456789") == std::string::npos) {
    int number = std::stoi(digits);
    if (number >= 1 && number <= 255) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%02X", number);
      return hex;
    }
  }
  return text::middle(marker, 10, 2);
}

std::string correction_name_of(const std::string& marker) {
  return text::trim_trailing(text::middle(text::trim_leading(marker), 10, 12));
}

void extract_message(RunState& state, Platform& p, const std::string& message_path,
                     const std::string& sender) {
  p.files.open(kMessageChannel, message_path, Mode::Input);
  while (!p.files.at_end(kMessageChannel)) {
    std::string line = p.files.read_line(kMessageChannel);
    if (is_part_marker(line)) {
      std::string base = base_name_of(line);
      refuse_path(base);
      std::string part_file = state.setting(Setting::PartsDir) + "\\" + base + ".P" + part_number_of(line);
      show(p.screen, Progress::PartFound);
      count_one(state.part_count);
      p.files.open(kCopyChannel, part_file, Mode::Output);
      copy_to_end(p, line);
      p.files.close(kCopyChannel);
      add_part_reference(p, base, sender);
    }
    if (is_correction_marker(line)) {
      std::string name = correction_name_of(line);
      refuse_path(name);
      if (name.empty()) fail(Error::BadFileName);
      show(p.screen, Progress::CorrectionFound);
      count_one(state.correction_count);
      p.files.open(kCopyChannel, state.setting(Setting::PartsDir) + "\\" + name, Mode::Append);
      copy_to_end(p, line);
      p.files.close(kCopyChannel);
    }
  }
  p.files.close(kMessageChannel);
}

}  // namespace tarvo

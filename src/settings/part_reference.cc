// Part reference records: base name and sender call as a quoted-field record.
#include "settings/part_reference.h"

#include "dos/channels.h"
#include "dos/file_list.h"
#include "basic/text.h"

namespace tarvo {

namespace {

// A double quote or a line end would split the record for its reader; neither belongs
// in a call or a file name, so they are left out.
std::string field_safe(const std::string& value) {
  std::string out;
  for (char c : value)
    if (c != '"' && c != '\r' && c != '\n') out += c;
  return out;
}

}  // namespace

void open_part_reference(Platform& p) {
  p.files.open_no_link(kReferenceChannel, "tarvo.ref", Mode::Output);
}

void add_part_reference(Platform& p, const std::string& base_name, const std::string& sender) {
  p.files.write_line(kReferenceChannel, quoted_record(field_safe(base_name), field_safe(sender)));
}

std::optional<std::string> sender_of(const RunState& state, Platform& p,
                                     const std::string& err_name) {
  std::optional<std::string> found;
  p.files.open_no_link(kReferenceChannel, state.path(Setting::JobDir) / "TARVO.REF", Mode::Input);
  while (!found && !p.files.at_end(kReferenceChannel)) {
    std::string base = p.files.read_field(kReferenceChannel);
    std::string sender = p.files.read_field(kReferenceChannel);
    if (text::position(err_name, base) != 0) found = sender;
  }
  p.files.close(kReferenceChannel);
  return found;
}

void delete_part_reference(const RunState& state, Platform& p) {
  p.run_command("DEL " + state.setting(Setting::JobDir) + "\\TARVO.REF");
}

}  // namespace tarvo

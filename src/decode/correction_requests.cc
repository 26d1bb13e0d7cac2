// ERR files matched to senders through the part reference file, then deleted.
#include "decode/correction_requests.h"

#include "bbsmail/import_message.h"
#include "settings/part_reference.h"
#include "state/channels.h"
#include "system/file_list.h"
#include "system/text.h"

namespace tarvo {

namespace {

void post_error_report(RunState& state, Platform& p, const std::string& err_name,
                       const std::string& sender) {
  open_import(state, p, kMessageChannel);
  count_one(state.error_report_count);
  p.screen.locate(6, 1);
  p.screen.print(err_name + " to " + sender);
  const std::string& bbs = state.setting(Setting::BbsCall);
  for (const std::string& line :
       {address_line(sender, bbs), "Error report : " + err_name, std::string(),
        std::string("Hello OM,"), std::string(),
        std::string("Please be so kind to send a correction file to :"), bbs + " @ " + bbs,
        std::string()})
    p.files.write_line(kMessageChannel, line);
  p.files.open(kCopyChannel, err_name, Mode::Input);
  while (!p.files.at_end(kCopyChannel))
    p.files.write_line(kMessageChannel, p.files.read_line(kCopyChannel));
  p.files.close(kCopyChannel);
  p.files.write_line(kMessageChannel, "");
  p.files.write_line(kMessageChannel, "73's from " + bbs + "_BBS");
  p.files.write_line(kMessageChannel, "/EX");
  p.files.close(kMessageChannel);
}

}  // namespace

void send_error_reports(RunState& state, Platform& p) {
  p.screen.locate(5, 1);
  p.screen.print("Sending ERR-reports");
  make_file_list(p.fs, p.files, "*.ERR");
  p.files.open(kMainChannel, "files.dat", Mode::Input);
  while (!p.files.at_end(kMainChannel)) {
    std::string err_name = p.files.read_field(kMainChannel);
    p.files.read_field(kMainChannel);
    state.current_item = err_name;
    p.files.open(kReferenceChannel, state.setting(Setting::JobDir) + "\\TARVO.REF", Mode::Input);
    while (!p.files.at_end(kReferenceChannel)) {
      std::string base = p.files.read_field(kReferenceChannel);
      std::string sender = p.files.read_field(kReferenceChannel);
      if (text::position(err_name, base) != 0) {
        post_error_report(state, p, err_name, sender);
        break;
      }
    }
    p.files.close(kReferenceChannel);
  }
  p.files.close(kMainChannel);
  p.run_command("DEL " + state.setting(Setting::JobDir) + "\\TARVO.REF");
  p.run_command("DEL *.ERR");
}

}  // namespace tarvo

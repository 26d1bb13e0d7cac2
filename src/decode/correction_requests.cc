// ERR files matched to senders through the part reference file, then deleted.
#include "decode/correction_requests.h"

#include "bbsmail/import_message.h"
#include "settings/part_reference.h"
#include "state/channels.h"
#include "state/progress_screen.h"
#include "system/file_list.h"

namespace tarvo {

namespace {

void post_error_report(RunState& state, Platform& p, const std::string& err_name,
                       const std::string& sender) {
  const std::string& bbs = state.setting(Setting::BbsCall);
  Message report{sender, bbs, "Error report : " + err_name,
                 {"", "Hello OM,", "", "Please be so kind to send a correction file to :",
                  bbs + " @ " + bbs, ""}};
  p.files.open(kCopyChannel, err_name, Mode::Input);
  while (!p.files.at_end(kCopyChannel)) report.body.push_back(p.files.read_line(kCopyChannel));
  p.files.close(kCopyChannel);
  report.body.push_back("");
  report.body.push_back("73's from " + bbs + "_BBS");
  count_one(state.error_report_count);
  post(state, p, report);
  show(p.screen, Progress::ErrorReportSent, err_name + " to " + sender);
}

}  // namespace

void send_error_reports(RunState& state, Platform& p) {
  make_file_list(p.fs, p.files, "*.ERR");
  p.files.open(kMainChannel, "files.dat", Mode::Input);
  while (!p.files.at_end(kMainChannel)) {
    std::string err_name = p.files.read_field(kMainChannel);
    p.files.read_field(kMainChannel);
    state.current_item = err_name;
    if (auto sender = sender_of(state, p, err_name)) post_error_report(state, p, err_name, *sender);
  }
  p.files.close(kMainChannel);
}

void delete_error_files(Platform& p) { p.run_command("DEL *.ERR"); }

}  // namespace tarvo

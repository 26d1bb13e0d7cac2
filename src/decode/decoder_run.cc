// Decoder run: one 7plus command per first part, in the current directory the job chose for it.
#include "decode/decoder_run.h"

#include <algorithm>

#include "dos/channels.h"
#include "settings/progress_screen.h"
#include "dos/file_list.h"

namespace tarvo {

namespace {

void run_decoder(RunState& state, Platform& p, const std::string& name, bool ask_for_lost) {
  // A name may hold a blank; the decoder still gets it as one word, never as two.
  p.run_command("7plus " + command_word(state.setting(Setting::PartsDir) + "\\" + name) + " -y -k" +
                (ask_for_lost ? std::string(" ") + kLostPartsOption : "") + " > NUL");
}

}  // namespace

void decode_first_parts(RunState& state, Platform& p, const LostPartPlan& plan) {
  const std::vector<LostPartRequest>& requests = plan.requests;
  auto request_for = [&](const std::string& name) {
    return std::any_of(requests.begin(), requests.end(),
                       [&](const LostPartRequest& r) { return same_name(r.part_file, name); });
  };
  make_file_list(p.fs, p.files, state.setting(Setting::PartsDir) + "\\*.P01");
  p.files.open(kMainChannel, "files.dat", Mode::Input);
  while (!p.files.at_end(kMainChannel)) {
    std::string name = p.files.read_field(kMainChannel);
    p.files.read_field(kMainChannel);  // the date is of no use here
    state.current_item = name;
    show(p.screen, Progress::DecodedPart, name);
    run_decoder(state, p, name, request_for(name));
  }
  p.files.close(kMainChannel);
  // The files whose first part never came: the decoder starts from the first one there.
  for (const LostPartRequest& r : requests) {
    if (same_name(r.part_file.substr(r.part_file.find('.') + 1), "P01")) continue;
    state.current_item = r.part_file;
    show(p.screen, Progress::DecodedPart, r.part_file);
    run_decoder(state, p, r.part_file, true);
  }
  for (const std::string& start : plan.other_starts) {
    state.current_item = start;
    show(p.screen, Progress::DecodedPart, start);
    run_decoder(state, p, start, false);
  }
}

}  // namespace tarvo

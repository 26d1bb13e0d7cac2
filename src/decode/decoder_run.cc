// Decoder run: one 7plus command per first part, in the current directory the job chose for it.
#include "decode/decoder_run.h"

#include "dos/channels.h"
#include "settings/progress_screen.h"
#include "dos/file_list.h"

namespace tarvo {

void decode_first_parts(RunState& state, Platform& p) {
  Reach reach;  // it reads and deletes parts, and writes the decoded file or its ERR file
  reach.read_write = {state.setting(Setting::PartsDir), state.setting(Setting::DecodedDir)};
  make_file_list(p.fs, p.files, state.setting(Setting::PartsDir) + "\\*.P01");
  p.files.open(kMainChannel, "files.dat", Mode::Input);
  while (!p.files.at_end(kMainChannel)) {
    std::string name = p.files.read_field(kMainChannel);
    p.files.read_field(kMainChannel);  // the date is of no use here
    state.current_item = name;
    show(p.screen, Progress::DecodedPart, name);
    // A name may hold a blank; the decoder still gets it as one word, never as two.
    p.run_command("7plus " + command_word(state.setting(Setting::PartsDir) + "\\" + name) +
                      " -y -k > NUL",
                  reach);
  }
}

}  // namespace tarvo

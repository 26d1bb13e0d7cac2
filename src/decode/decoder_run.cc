// Decoder run with the decoded-files directory as the current directory.
#include "decode/decoder_run.h"

#include "state/channels.h"
#include "system/file_list.h"

namespace tarvo {

void decode_first_parts(RunState& state, Platform& p) {
  p.screen.locate(4, 1);
  p.screen.print("Decoding ...               ");
  p.fs.change_dir(state.setting(Setting::DecodedDir));
  make_file_list(p.fs, p.files, state.setting(Setting::PartsDir) + "\\*.P01");
  p.files.open(kMainChannel, "files.dat", Mode::Input);
  while (!p.files.at_end(kMainChannel)) {
    std::string name = p.files.read_field(kMainChannel);
    p.files.read_field(kMainChannel);  // the date is of no use here
    state.current_item = name;
    p.screen.locate(5, 1);
    p.screen.print(name);
    p.run_command("7plus " + state.setting(Setting::PartsDir) + "\\" + name + " -y -k > NUL");
  }
  p.files.close_all();
}

}  // namespace tarvo

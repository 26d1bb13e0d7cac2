// Decoder run: one 7plus command per first part, in the current directory the job chose for it.
#include "decode/decoder_run.h"

#include "dos/channels.h"
#include "settings/progress_screen.h"
#include "dos/file_list.h"

namespace tarvo {

void decode_first_parts(RunState& state, Platform& p) {
  const std::string& parts = state.setting(Setting::PartsDir);
  for (const ListedFile& first : list_files(p.fs, in_dir(parts, "*.P01"))) {
    state.current_item = first.name;
    show(p.screen, Progress::DecodedPart, first.name);
    // A name may hold a blank; the decoder still gets it as one word, never as two.
    std::string command = "7plus " + command_word(in_dir(parts, first.name)) + " -y -k > NUL";
    // The decoder writes where it runs: the one time the job's current directory moves.
    p.fs.within(state.setting(Setting::DecodedDir), [&] { p.run_command(command); });
  }
}

}  // namespace tarvo

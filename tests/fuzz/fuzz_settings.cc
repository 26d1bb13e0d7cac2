// The settings file of any bytes: read into the settings list, then the numbers and the
// directory paths the sections take from it, resolved without anything written.
#include "fuzz_platform.h"
#include "fuzz_support.h"
#include "settings/settings_file.h"
#include "basic/number_rule.h"

using namespace tarvo;

namespace {

fuzzing::FuzzPlatform& world() {
  static fuzzing::FuzzPlatform w;  // its tree goes when the fuzzer ends
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& w = world();
  w.reset();
  testing::write_bytes(w.job() / "tarvo.cfg", fuzzing::text_of(data, size));
  RunState state;
  fuzzing::answered([&] { read_settings(state, w.p); });
  for (const auto& s : state.settings)
    fuzzing::check(s.find_first_of(std::string("\r\0", 2)) == std::string::npos,
                   "a setting holds a line end or a NUL");
  fuzzing::answered([&] { round_to_32(number_value(state.setting(Setting::LeastFreeKilobytes))); });
  fuzzing::answered([&] { round_to_32(number_value(state.setting(Setting::DaysKept))); });
  for (Setting dir : {Setting::PartsDir, Setting::DecodedDir, Setting::JobDir})
    fuzzing::answered([&] { w.names.file_path(state.path(dir) / "tarvo.ptr", false); });
  fuzzing::answered([&] { w.names.file_path(state.path(Setting::ImportFile), false); });
  return 0;
}

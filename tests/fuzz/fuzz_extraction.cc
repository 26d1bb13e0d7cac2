// One message, any bytes, extracted into a temporary parts directory: nothing is written
// outside it nor below it, and every file written there has a valid 8.3 name and is a
// plain file.
#include "fuzz_platform.h"
#include "fuzz_support.h"
#include "scan/extraction.h"
#include "dos/dos_name.h"

using namespace tarvo;
namespace fs = std::filesystem;

namespace {

fuzzing::FuzzPlatform& world() {
  static fuzzing::FuzzPlatform w;  // its tree goes when the fuzzer ends
  return w;
}

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto& w = world();
  w.reset();
  fs::create_directory(w.parts() / "sub");  // a name that is a path would reach into it
  testing::write_bytes(w.job() / "m_000805.mes", fuzzing::text_of(data, size));
  RunState state;
  state.setting(Setting::PartsDir) = w.parts().string();
  fuzzing::answered([&] {
    std::vector<Collected> found;
    extract_message(state, w.p, testing::dos_path(w.job() / "m_000805.mes"), "QQ1AB", found);
  });
  fuzzing::check(entries(w.root()) == std::vector<std::string>{"job"}, "written beside the job's directory");
  fuzzing::check(entries(w.job()) == (std::vector<std::string>{"m_000805.mes", "parts"}),
                 "written outside the parts directory");
  fuzzing::check(fs::is_empty(w.parts() / "sub"), "written into a directory below the parts directory");
  for (auto& e : fs::directory_iterator(w.parts())) {
    std::string name = e.path().filename().string();
    if (name == "sub") continue;
    fuzzing::check(e.is_regular_file() && !e.is_symlink(), "no plain file in the parts directory");
    fuzzing::check(dos::visible_name(name), "a written name that is no valid 8.3 name");
  }
  return 0;
}

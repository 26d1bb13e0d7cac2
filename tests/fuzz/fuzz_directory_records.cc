// Message directory records of any bytes: the layout choice, each record's fields and the
// message file name made from its number.
#include "fuzz_support.h"
#include "scan/message_directory.h"

using namespace tarvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes = fuzzing::text_of(data, size);
  auto kind_at = [&](int64_t offset) {
    return offset < static_cast<int64_t>(bytes.size()) ? static_cast<unsigned char>(bytes[offset]) : 0;
  };
  RecordLayout layout = choose_layout(static_cast<int64_t>(bytes.size()), std::nullopt, kind_at);
  fuzzing::check(layout.length == 194 || layout.length == 222, "no layout of the BBS");
  for (size_t at = 0; at + layout.length <= bytes.size(); at += layout.length) {
    fuzzing::answered([&] {
      DirRecord r = decode_record(bytes.substr(at, layout.length), layout);
      fuzzing::check(r.sender.size() < 7 && r.sender.find('\0') == std::string::npos,
                     "a sender call past its field");
      std::string name = message_file_name(r.number);
      fuzzing::check(name.size() == 12, "a message file name that is no 8.3 name");
    });
  }
  return 0;
}

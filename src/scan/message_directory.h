// The BBS's message directory DIRMES.SYS: fixed-length records, one per message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scan/part_reference.h"
#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

// DOS, Windows and 32-bit builds of the BBS write 194-byte records; 64-bit Linux
// builds widen every long and write 222-byte records.
struct RecordLayout {
  int length;
  int number_offset;
  int number_width;
  int sender_offset;
};
constexpr RecordLayout kLayout194{194, 2, 4, 62};
constexpr RecordLayout kLayout222{222, 2, 8, 74};

// forced: "194" or "222" from TARVO_DIRMES_RECORD; kind_at(offset) gives the byte
// there (0 past the end).
template <typename KindAt>
RecordLayout choose_layout(int64_t file_length, const std::optional<std::string>& forced,
                           KindAt kind_at);

struct DirRecord {
  char kind = 0;
  int32_t number = 0;
  std::string sender;  // before the first NUL; empty when there is none
};
DirRecord decode_record(std::string_view bytes, const RecordLayout& layout);

std::string message_file_name(int32_t number);  // M_000805.MES; error 5 past 8 digits

// The path of DIRMES.SYS that setting 7's drive gives.
DosPath message_directory_path(const RunState& state);

// What the directory file holds, read without changing it; the file must exist.
struct DirectorySummary {
  RecordLayout layout;
  int64_t records = 0;
  int32_t last_number = 0;  // of the last record, where the scan stops; 0 when there is none
};
DirectorySummary summarize_directory(Platform& p, const DosPath& path);

// Walks the directory, hands each selected message to the extraction, and returns what
// it collected and the number of the last record read (0 when there is none). earlier
// is the part reference of the runs before: a message passed over moves the pointer past
// it at once, and what the scan found before it joins that reference on disk first.
ScanFindings scan_message_base(RunState& state, Platform& p, const PartReference& earlier);

// Details ------------------------------------------------------------------------------

bool plausible_kind(int kind);  // the kind bytes the BBS writes: 0, A, B, E, P, T

template <typename KindAt>
RecordLayout choose_layout(int64_t file_length, const std::optional<std::string>& forced,
                           KindAt kind_at) {
  if (forced == "194") return kLayout194;
  if (forced == "222") return kLayout222;
  bool fits194 = file_length % 194 == 0, fits222 = file_length % 222 == 0;
  if (fits222 && !fits194) return kLayout222;
  if (fits194 && !fits222) return kLayout194;
  auto all_plausible = [&](int length) {
    int64_t records = file_length / length;
    if (records == 0) return false;
    for (int64_t i = 0; i < records && i < 64; ++i)
      if (!plausible_kind(kind_at(i * length))) return false;
    return true;
  };
  if (all_plausible(222) && !all_plausible(194)) return kLayout222;
  return kLayout194;
}

}  // namespace tarvo

/*
 * Builds directory records as byte strings: a record starts as a run of the fill byte, and the
 * kind, number and sender are then written over it at places that depend on the record length. The
 * overload for a list joins such records without anything between them.
 */
#include "support/dirmes_record.h"

#include <stdexcept>

namespace tarvo::testing {

std::string encode_dirmes(int record_length, const DirmesRecord& record, char fill) {
  if (record_length != 194 && record_length != 222)
    throw std::invalid_argument("DIRMES.SYS records are 194 or 222 bytes");
  const bool wide = record_length == 222;
  std::string bytes(static_cast<size_t>(record_length), fill);
  bytes[0] = record.kind;
  const int width = wide ? 8 : 4;
  // Unsigned, so the shifts below work on plain bits: 70000 is 0x11170 and becomes the bytes 70 11
  // 01 00. The 4-byte form drops higher bits.
  const auto number = static_cast<uint64_t>(record.number);
  for (int i = 0; i < width; ++i)
    bytes[static_cast<size_t>(2 + i)] = static_cast<char>((number >> (8 * i)) & 0xFF);
  const size_t sender_at = wide ? 74 : 62, sender_width = 7;
  std::string call = record.sender.substr(0, sender_width);
  // A three-letter sender in the short record fills 62 to 64 and gets its NUL at 65; 66 to 68 keep
  // the fill. Seven letters leave no room for a NUL.
  if (call.size() < sender_width) call += '\0';
  bytes.replace(sender_at, call.size(), call);
  return bytes;
}

std::string encode_dirmes(int record_length, const std::vector<DirmesRecord>& records, char fill) {
  std::string all;
  all.reserve(records.size() * static_cast<size_t>(record_length));
  for (const auto& r : records) all += encode_dirmes(record_length, r, fill);
  return all;
}

}  // namespace tarvo::testing

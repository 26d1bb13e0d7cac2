// DIRMES.SYS records as the BBS writes them, for building message directories in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvo::testing {

struct DirmesRecord {
  char kind = 'P';
  int64_t number = 0;
  std::string sender;
};

// A record of 194 bytes (number in 4 bytes) or 222 bytes (number in 8 bytes): the kind
// byte at 0, the number from 2 least significant byte first, the sender's call in the
// 7-byte field at 62 or 74, NUL-ended when shorter. Every other byte is fill: the BBS
// leaves NULs there; another fill shows that the job does not read them.
std::string encode_dirmes(int record_length, const DirmesRecord& record, char fill = '\0');
std::string encode_dirmes(int record_length, const std::vector<DirmesRecord>& records,
                          char fill = '\0');

}  // namespace tarvo::testing

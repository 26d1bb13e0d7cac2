// Encoding a file into 7PLUS parts. Pure: the caller reads the file and writes the parts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sevenplus {

struct EncodeOptions {
  int lines_per_part = 0;      // -s N (1..512); 0: the default of 138
  int parts = 0;               // -sp N: as few lines a part as N parts allow
  long part_bytes = 0;         // -sb N: parts of at most about N bytes
  bool cr_line_ends = false;   // -p: lines end in CR instead of LF
  std::string trailer;         // -t TEXT: a line after every part (e.g. "/ex")
  std::string send_to;         // -send ADDR: a BBS send command line before every part
  bool join = false;           // -j: all parts in one NAME.upl
};

struct OutputFile {
  std::string name;            // file name (no directory), lower case
  std::string text;
};

struct Encoding {
  std::string dos_name;        // the 8.3 name on the headers
  int parts = 0;
  int lines_per_part = 0;
  std::vector<OutputFile> parts_files;  // the parts in order (also when joined)
  std::vector<OutputFile> files;        // what to write: the parts, or the one .upl
};

// Encodes `data`, known by `file_name` (the long name; no directory), with `stamp` (DOS
// packed mtime). Throws Failure for an empty file (kExitEmptyFile), more than 255 parts
// (kExitTooManyParts) or option values out of range (kExitUsage).
Encoding encode(std::string_view data, std::string_view file_name, std::uint32_t stamp,
                const EncodeOptions& options);

}  // namespace sevenplus

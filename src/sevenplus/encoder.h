// Encoding a file into 7PLUS parts. Pure: the caller reads the file and writes the parts,
// one part at a time if it likes, so that a file of any size needs one part's memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sevenplus {

struct EncodeOptions {
  int lines_per_part = 0;      // -s N; 0: the default of 138
  int parts = 0;               // -sp N: as few lines a part as N parts allow
  long part_bytes = 0;         // -sb N: parts of at most about N bytes
  bool cr_line_ends = false;   // -p: lines end in CR instead of LF
  std::string trailer;         // -t TEXT: a line after every part (e.g. "/ex")
  std::string send_to;         // -send ADDR: a BBS send command line before every part
  bool join = false;           // -j: all parts in one NAME.upl
};

// How a file of `size` bytes is cut, as the 7PLUS encoders on the air cut it: -s, -sp and
// -sb asking for more than 512 lines a part get 512. Throws Failure for an empty file
// (kExitEmptyFile), more than 255 parts (kExitTooManyParts) or option values out of
// range (kExitUsage).
struct Layout {
  long size = 0;
  int lines_per_part = 0;
  int parts = 0;
  long lines_in(int part) const;              // code lines of a part
  long first_byte(int part) const;            // where its bytes start in the file
  long bytes_in(int part) const;              // how many of the file's bytes it holds
};
Layout layout(long size, const EncodeOptions& options);

// The names and texts around the parts of one file, known by `file_name` (the long name;
// no directory), with `stamp` (DOS packed mtime).
struct PartMaker {
  PartMaker(const Layout& layout, std::string_view file_name, std::uint32_t stamp, const EncodeOptions& options);
  std::string dos_name;        // the 8.3 name on the headers
  // "name.p01" .. or "name.7pl"; "name.upl" for the joined file.
  std::string part_file(int part) const;
  std::string joined_file() const;
  // The text of `part`, made of its bytes (bytes_in(part) of them).
  std::string part_text(int part, std::span<const unsigned char> bytes) const;
  // What the joined file holds after each part.
  std::string join_gap() const;

 private:
  Layout layout_;
  std::string long_name_, stem_, eol_;
  std::uint32_t stamp_;
  EncodeOptions options_;
};

// Parts chosen by -r: "2-3,5" -> {2, 3, 5}; Failure(kExitUsage) for a list that does not
// read, or names a part the file does not have.
std::vector<int> part_list(std::string_view list, int parts);

struct OutputFile {
  std::string name;            // file name (no directory), lower case
  std::string text;
};

struct Encoding {
  std::string dos_name;
  int parts = 0;
  int lines_per_part = 0;
  std::vector<OutputFile> parts_files;  // the parts in order (also when joined)
  std::vector<OutputFile> files;        // what to write: the parts, or the one .upl
};

// The whole encoding of `data` in memory, for files known to be small.
Encoding encode(std::string_view data, std::string_view file_name, std::uint32_t stamp,
                const EncodeOptions& options);

}  // namespace sevenplus

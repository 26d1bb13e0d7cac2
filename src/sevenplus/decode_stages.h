// The decoder in stages, each over values alone so that it can be tried without a disk:
//
//   find the inputs      which file to read first, the parts and correction files beside it
//   assemble the parts   code lines from part files into the decoded file
//   apply corrections    code lines from correction files
//   decide the outcome   exit code, console notes, the error report, the output name
//
// decode_command reads the directory and the files, runs the stages and writes what the
// outcome says.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dos/name_index.h"
#include "sevenplus/assembly.h"
#include "sevenplus/line_reader.h"
#include "sevenplus/reports.h"

namespace sevenplus {

// ---- finding the inputs ----------------------------------------------------------------

// The names in one directory, found in any letter case, so that NAME.P02 and name.p02
// are found alike: the exact spelling first, else the first in byte order, as the job
// finds them.
class Listing {
 public:
  Listing(std::string dir, const std::vector<std::string>& names);
  const std::string& dir() const { return dir_; }
  // The path of `name` in any letter case, or "".
  std::string find(const std::string& name) const;
  bool has(const std::string& exact_name) const;

 private:
  std::string dir_;
  tarvo::NameIndex names_;
};

// The command's file argument, taken apart.
struct Argument {
  std::string path, dir, name, stem, ext;  // ext in lower case, without the point
  // The part a file of this name holds by its extension (.7pl 1, .pNN NN), else 0.
  int part() const;
  bool is_correction() const;              // .cor, .c01 .. .cff
};
Argument argument(const std::string& path);

// The file read first, and the part its name promises (0: any file holding parts). The
// first part is preferred for the long name only it carries; when it is not there any
// part will do. Failure(kExitNotFound) when there is nothing to start from.
struct Start {
  std::string path;
  int part = 0;
};
Start find_start(const Argument& arg, const Listing& dir);

// The stems part and correction files of the file may bear: the argument's, and the 8.3
// name's when that differs.
std::vector<std::string> stems_of(const Argument& arg, const FileIdentity& id);
// The file of part `part` beside the argument, or "".
std::string find_part(const std::vector<std::string>& stems, const Listing& dir, int part, int parts);
// Every correction file of the stems (NAME.COR, then NAME.C01 .. NAME.CFF), the argument
// first when it is one.
std::vector<std::string> find_corrections(const std::vector<std::string>& stems, const Listing& dir,
                                          const Argument& arg);

// ---- assembling the parts --------------------------------------------------------------

// Reads the parts in `in` (the file `path`) into `file`, starting it when empty. Failure
// with the exit code of a damaged or wrong file; `expected` is the part the file's name
// promises (0: none).
// With `want`, only that file's parts are read (a capture may hold several files).
void assemble(LineReader& in, const std::string& path, int expected, std::optional<Assembly>& file,
              const FileIdentity* want = nullptr);

// ---- applying corrections --------------------------------------------------------------

struct Corrections {
  std::vector<std::string> used;      // files holding a block of this file
  std::vector<std::string> unusable;  // "'path': why", for files that hold no block at all
  int blocks = 0, damaged = 0, foreign = 0, other_stamp = 0, lines = 0;
};
// Puts the sound lines of every block in `in` for this file into place. A line the part
// does not have (beyond its end) is refused like a damaged one.
void apply_corrections(LineReader& in, const std::string& path, Assembly& file, Corrections& c);

// ---- deciding the outcome --------------------------------------------------------------

struct DecodeChoices {
  bool ask_for_lost_parts = false;   // -lost: list the lines of parts never received
  bool by_correction = false;        // the argument is a correction file
  std::string stem;                  // names the error report
};

struct Outcome {
  int rc = 0;
  std::vector<std::string> notes;    // console lines, each without its line end
  enum class Report { Leave, Write, Remove } report = Report::Leave;
  std::string report_file;           // e.g. "test.err"
  ErrorReport err;                   // when report is Write
  std::string output;                // the decoded file's name, when rc is 0
};
// `lost` are the parts no file was found for. Failure(kExitHeaderCorrupt) when a complete
// file names no usable file name.
Outcome decide(const Assembly& file, const std::vector<int>& lost, const Corrections& cor,
               const DecodeChoices& choices);

// The name a decoded file is written under: the long name when it is a plain file name
// (cut to what follows its last `/` or `\`, and to what precedes a NUL), else the 8.3
// name under the same rule; "" when neither gives a name. Control characters become `_`.
std::string output_name(const std::string& long_name, const std::string& dos_name);
// A name from the air as the console may show it: control characters as ^X.
std::string visible(const std::string& name);

}  // namespace sevenplus

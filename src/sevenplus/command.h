// The command line of the 7plus program and the commands it runs.
//
//   7plus FILE [-s N | -sp N | -sb N] [-r LIST] [-p] [-t TEXT] [-send ADDR] [-j] [-y]  encode
//   7plus NAME.ERR [DIR] [-y]                    make NAME.COR from the original in DIR
//   7plus DIR/NAME.P01 | NAME.Pnn | NAME.7PL | NAME.COR [-y] [-k] [-lost]          decode
#pragma once

#include <string>
#include <vector>

namespace sevenplus {

struct Command {
  std::string file;              // the first argument that is no option
  std::vector<std::string> more; // further plain arguments (for an ERR: the original's dir)
  int lines_per_part = 0;        // -s
  int parts = 0;                 // -sp
  long part_bytes = 0;           // -sb
  bool overwrite = false;        // -y
  bool kill = false;             // -k
  bool ask_for_lost_parts = false; // -lost
  bool cr_line_ends = false;     // -p
  bool join = false;             // -j
  bool extract = false;          // -x
  std::string trailer;           // -t TEXT
  std::string send_to;           // -send ADDR
  std::string resend;            // -r LIST: only these parts
};

// Options are case-insensitive. Throws Failure(kExitUsage) on a bad command line.
Command parse_command(int argc, const char* const* argv);

enum class Action { Encode, MakeCorrection, Decode, Extract };
// What the arguments ask for: an ERR file makes its correction file; a part (.7pl, .p01
// .. .pff), a correction file (.cor, .c01 ..) or any other file holding a 7PLUS header
// line is decoded; anything else is encoded.
Action action_of(const Command& c);

// Each returns the exit code; problems with the input end in Failure.
int encode_command(const Command& c);
int correction_command(const Command& c);

}  // namespace sevenplus

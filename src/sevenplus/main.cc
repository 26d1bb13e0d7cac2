// The 7plus command: encodes files into 7PLUS parts, makes correction files from error
// reports, and decodes parts.
#include <cstdio>
#include <cstring>
#include <exception>

#include "sevenplus/command.h"
#include "sevenplus/confinement.h"
#include "sevenplus/decode_command.h"
#include "sevenplus/failure.h"

namespace {

// Runs one 7plus command and turns its outcome into the exit code. A lone --help or --version is
// answered first. Otherwise confine_to_arguments gets the raw arguments, parse_command reads them,
// and action_of picks the command function whose return value ends the program. Errors arrive as
// exceptions and go to stderr, followed by this usage text when the code is kExitUsage.
const char* kUsage =
    "usage: 7plus FILE [-s N | -sp N | -sb N] [-r LIST] [-p] [-t TEXT] [-send ADDR] [-j] [-y]\n"
    "       7plus NAME.ERR [DIR] [-y]\n"
    "       7plus DIR/NAME.P01 | NAME.Pnn | NAME.7PL | NAME.COR [-y] [-k] [-lost]\n";

void usage() { std::fputs(kUsage, stderr); }

}  // namespace

int main(int argc, char** argv) {
  using namespace sevenplus;
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs("7plus - encodes files into 7PLUS parts for sending over packet radio, decodes\n"
               "them, and makes and applies correction files for damaged lines.\n\n",
               stdout);
    std::fputs(kUsage, stdout);
    std::fputs("\n"
               "Decoding: -y replaces an existing file, -k deletes parts and correction files\n"
               "once the file is complete, -lost lists every line of a part that never arrived\n"
               "in NAME.ERR (exit 11) instead of ending with exit 2.\n"
               "\nSee 7plus(1) for the options and exit codes.\n",
               stdout);
    return kExitOk;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("7plus (tarvo) %s\n", SEVENPLUS_VERSION);
    return kExitOk;
  }
  confine_to_arguments(argc, argv);
  try {
    Command c = parse_command(argc, argv);
    const Action action = action_of(c);
    // Only an error report takes a second name (the original's directory).
    if (c.more.size() > (action == Action::MakeCorrection ? 1u : 0u))
      throw Failure(kExitUsage, "One file at a time: '" + c.more.back() + "' is one too many.");
    switch (action) {
      case Action::Encode: return encode_command(c);
      case Action::MakeCorrection: return correction_command(c);
      case Action::Decode: return decode_command(c);
      case Action::Extract:
        throw Failure(kExitUsage, "-x is not needed: give the joined file itself to decode it.");
    }
  } catch (const Failure& f) {
    // Failure is a std::exception too, so its handler must stay ahead of the general one, or its
    // exit code would be lost.
    std::fprintf(stderr, "7plus: %s\n", f.what());
    if (f.code() == kExitUsage) usage();
    return f.code();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "7plus: %s\n", e.what());
    // Exceptions that carry no exit code, such as std::length_error from frame_line, end here.
    return kExitWriteFailed;
  }
  return kExitUsage;
}

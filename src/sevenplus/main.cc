// The 7plus command: encodes files into 7PLUS parts, makes correction files from error
// reports, and decodes parts.
#include <cstdio>
#include <exception>

#include "sevenplus/command.h"
#include "sevenplus/decode_command.h"
#include "sevenplus/failure.h"

namespace {

void usage() {
  std::fputs(
      "usage: 7plus FILE [-s N | -sp N | -sb N] [-p] [-t TEXT] [-send ADDR] [-j] [-y]\n"
      "       7plus NAME.ERR [DIR]\n"
      "       7plus DIR/NAME.P01 | NAME.7PL | NAME.COR [-y] [-k]\n",
      stderr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sevenplus;
  try {
    Command c = parse_command(argc, argv);
    switch (action_of(c)) {
      case Action::Encode: return encode_command(c);
      case Action::MakeCorrection: return correction_command(c);
      case Action::Decode: return decode_command(c);
      case Action::Extract:
        throw Failure(kExitUsage, "This build of 7plus does not decode.");
    }
  } catch (const Failure& f) {
    std::fprintf(stderr, "7plus: %s\n", f.what());
    if (f.code() == kExitUsage) usage();
    return f.code();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "7plus: %s\n", e.what());
    return kExitWriteFailed;
  }
  return kExitUsage;
}

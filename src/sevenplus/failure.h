// The one way the codec's commands fail: a message for the console and the exit code the
// program ends with.
#pragma once

#include <stdexcept>
#include <string>

namespace sevenplus {

// Exit codes, the same numbers the 7PLUS programs on the air use where they have one.
enum ExitCode : int {
  kExitOk = 0,
  kExitUsage = 1,              // bad command line
  kExitNotFound = 2,           // a file (part, original, work file) is not there
  kExitNoStartLine = 3,
  kExitWrongPart = 4,
  kExitHeaderCorrupt = 5,
  kExitOutputExists = 6,       // an output file exists and -y was not given
  kExitCorrupted = 7,          // ERR file (or other input) fails its CRC
  kExitTooManyParts = 8,
  kExitEighthBitStripped = 9,
  kExitWriteFailed = 10,       // an output file could not be written
  kExitIncomplete = 11,
  kExitCorrectionNotUsable = 16,
  kExitStampDiffers = 18,
  kExitEmptyFile = 20,
};

class Failure : public std::runtime_error {
 public:
  Failure(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace sevenplus

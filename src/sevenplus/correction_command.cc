// `7plus NAME.ERR [DIR]`: the sender's side, a correction file from an error report.
#include "sevenplus/command.h"
#include "sevenplus/failure.h"

namespace sevenplus {

int correction_command(const Command&) {
  throw Failure(kExitUsage, "Correction files are not made yet.");
}

}  // namespace sevenplus

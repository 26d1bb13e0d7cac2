// Command running with the interpreter's line limit.
#include "system/platform.h"

#include "system/error.h"

namespace tarvo {

void Platform::run_command(const std::string& line) {
  if (line.size() > 124) fail(Error::IllegalFunctionCall);
  commands.run(line);
  fs.drop_caches();
}

}  // namespace tarvo

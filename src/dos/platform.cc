// Command running with the interpreter's line limit.
#include "dos/platform.h"

#include "basic/error.h"

namespace tarvo {

void Platform::run_command(const std::string& line, const Reach& reach) {
  if (line.size() > 124) fail(Error::IllegalFunctionCall);
  screen.flush();
  commands.run(line, reach);
  fs.after_command();
}

}  // namespace tarvo

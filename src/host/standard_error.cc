// Lines for standard error, written at once.
#include "host/standard_error.h"

#include <cstdio>

#include "basic/text.h"

namespace tarvo {

void tell_standard_error(const std::string& line) {
  std::fprintf(stderr, "tarvo: %s\n", text::visible(line).c_str());
  std::fflush(stderr);
}

}  // namespace tarvo

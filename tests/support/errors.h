// The error number a piece of code fails with, 0 when it does not fail.
#pragma once

#include <functional>

#include "basic/error.h"

namespace tarvo::testing {

inline int error_of(const std::function<void()>& code) {
  try {
    code();
  } catch (const BasicError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace tarvo::testing

// What the harnesses share: the input as a text, the job's one failure type taken as an
// answer, and a check that aborts, for libFuzzer to keep the input that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "basic/error.h"

namespace tarvo::fuzzing {

inline std::string text_of(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A BasicError is the job's answer to bad input; anything else thrown escapes and crashes.
inline void answered(const std::function<void()>& code) {
  try {
    code();
  } catch (const BasicError&) {
  }
}

inline void check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

}  // namespace tarvo::fuzzing

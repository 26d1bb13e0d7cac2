// The one failure type of the job: a BASIC-style error number on its way to the error trap.
#pragma once

#include <stdexcept>
#include <string>

namespace tarvo {

class BasicError : public std::runtime_error {
 public:
  explicit BasicError(int number);
  int number() const { return number_; }

 private:
  int number_;
};

[[noreturn]] void fail(int number);

// The message text the BASIC runtime shows for an error number.
std::string error_text(int number);

}  // namespace tarvo

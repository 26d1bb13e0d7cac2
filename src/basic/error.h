// The one failure type of the job: a BASIC-style error number on its way to the error trap.
#pragma once

#include <stdexcept>
#include <string>

namespace tarvo {

// The numbers the BASIC runtime gives its errors; error.cc holds the text of each.
enum class Error : int {
  None = 0,
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  DivisionByZero = 11,
  OutOfStringSpace = 14,
  Internal = 51,
  BadFileNameOrNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  DeviceIo = 57,
  FileAlreadyExists = 58,
  DiskFull = 61,
  InputPastEnd = 62,
  BadRecordNumber = 63,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
  DiskNotReady = 71,
  DiskMedia = 72,
  PathFileAccess = 75,
  PathNotFound = 76,
};

class BasicError : public std::runtime_error {
 public:
  explicit BasicError(Error error);
  Error error() const { return error_; }
  int number() const { return static_cast<int>(error_); }

 private:
  Error error_;
};

[[noreturn]] void fail(Error error);

// The message text the BASIC runtime shows for an error number.
std::string error_text(int number);
inline std::string error_text(Error error) { return error_text(static_cast<int>(error)); }

}  // namespace tarvo

// Error numbers and their message texts, as the BASIC runtime names them.
#include "basic/error.h"

#include <map>

namespace tarvo {

// Turns error numbers into exceptions that carry their message. fail() throws a BasicError, whose
// constructor gets the text from error_text() and hands it to std::runtime_error, so what() gives
// the message while error() and number() give the code.
BasicError::BasicError(Error error) : std::runtime_error(error_text(error)), error_(error) {}

void fail(Error error) { throw BasicError(error); }

std::string error_text(int number) {
  using enum Error;
  // Built on the first call and only read after that.
  static const std::map<Error, std::string> texts = {
      {IllegalFunctionCall, "Illegal function call"},
      {Overflow, "Overflow"},
      {OutOfMemory, "Out of memory"},
      {DivisionByZero, "Division by zero"},
      {OutOfStringSpace, "Out of string space"},
      {Internal, "Internal error"},
      {BadFileNameOrNumber, "Bad file name or number"},
      {FileNotFound, "File not found"},
      {BadFileMode, "Bad file mode"},
      {FileAlreadyOpen, "File already open"},
      {DeviceIo, "Device I/O error"},
      {FileAlreadyExists, "File already exists"},
      {DiskFull, "Disk full"},
      {InputPastEnd, "Input past end of file"},
      {BadRecordNumber, "Bad record number"},
      {BadFileName, "Bad file name"},
      {TooManyFiles, "Too many files"},
      {DeviceUnavailable, "Device unavailable"},
      {PermissionDenied, "Permission denied"},
      {DiskNotReady, "Disk not ready"},
      {DiskMedia, "Disk-media error"},
      {PathFileAccess, "Path/File access error"},
      {PathNotFound, "Path not found"},
  };
  // The cast takes any int, since the enum's underlying type is int; 0 and gaps such as 56 find no
  // entry and get the fallback text.
  auto it = texts.find(static_cast<Error>(number));
  return it != texts.end() ? it->second : "Unprintable error";
}

}  // namespace tarvo

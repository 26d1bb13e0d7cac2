// Error numbers and their message texts, as the BASIC runtime names them.
#include "system/error.h"

#include <map>

namespace tarvo {

// Carries a BASIC error number as a C++ exception: `fail` throws it, and the constructor looks up
// the message once, so what() gives the text and number() the code.
BasicError::BasicError(int number)
    : std::runtime_error(error_text(number)), number_(number) {}

void fail(int number) { throw BasicError(number); }

// Returns a copy of the text, so the caller may change it freely.
std::string error_text(int number) {
  // Built on the first call and shared by all later ones.
  static const std::map<int, std::string> texts = {
      {5, "Illegal function call"},  {6, "Overflow"},
      {7, "Out of memory"},          {11, "Division by zero"},
      {14, "Out of string space"},
      {51, "Internal error"},        {52, "Bad file name or number"},
      {53, "File not found"},        {54, "Bad file mode"},
      {55, "File already open"},     {57, "Device I/O error"},
      {58, "File already exists"},   {61, "Disk full"},
      {62, "Input past end of file"}, {63, "Bad record number"},
      {64, "Bad file name"},         {67, "Too many files"},
      {68, "Device unavailable"},    {70, "Permission denied"},
      {71, "Disk not ready"},        {72, "Disk-media error"},
      {75, "Path/File access error"}, {76, "Path not found"},
  };
  auto it = texts.find(number);
  // Numbers missing from the table get a general text, so this lookup never fails for an unknown
  // number.
  return it != texts.end() ? it->second : "Unprintable error";
}

}  // namespace tarvo

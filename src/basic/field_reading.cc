// Fields of quoted-field records and number fields, sharing the reading position with line reading.
#include "basic/field_reading.h"

#include "basic/error.h"
#include "basic/number_rule.h"

namespace tarvo {

namespace {

void skip_blanks(ByteSource& in) {
  while (in.peek() == ' ') in.get();
}

// One comma or one line end after a field; anything else stays for the next read.
void consume_separator(ByteSource& in) {
  int c = in.peek();
  if (c == ',' || c == '\n') {
    in.get();
  } else if (c == '\r') {
    in.get();
    if (in.peek() == '\n') in.get();
  }
}

}  // namespace

std::string read_field(ByteSource& in) {
  if (in.at_end()) fail(Error::InputPastEnd);
  skip_blanks(in);
  std::string field;
  if (in.peek() == '"') {
    in.get();
    for (int c = in.get(); c >= 0 && c != '"'; c = in.get())
      if (c != 0) field += static_cast<char>(c);
    skip_blanks(in);
    consume_separator(in);
    return field;
  }
  for (int c = in.peek(); c >= 0 && c != ',' && c != '\r' && c != '\n'; c = in.peek()) {
    in.get();
    if (c != 0) field += static_cast<char>(c);
  }
  consume_separator(in);
  size_t first = field.find_first_not_of(" \t");
  field = first == std::string::npos ? "" : field.substr(first);
  size_t last = field.find_last_not_of(' ');
  return last == std::string::npos ? "" : field.substr(0, last + 1);
}

// NUL bytes vanish from number fields as from every other field: a NUL in front of the
// digits must not turn the scan pointer into 0.
double read_number(ByteSource& in) {
  for (int c = in.peek(); c == ' ' || c == '\r' || c == '\n' || c == 0; c = in.peek()) in.get();
  if (in.at_end()) fail(Error::InputPastEnd);
  std::string field;
  for (int c = in.peek(); c >= 0 && c != ' ' && c != ',' && c != '\r' && c != '\n';
       c = in.peek()) {
    in.get();
    if (c != 0) field += static_cast<char>(c);
  }
  skip_blanks(in);
  consume_separator(in);
  return number_value(field);
}

}  // namespace tarvo

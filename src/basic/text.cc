// Text operations: searching, cutting, trimming and case folding byte by byte.
#include "basic/text.h"

#include "basic/error.h"

namespace tarvo::text {

// Works on single bytes, counts positions from 1 and returns new strings, leaving its arguments
// alone. A start below 1, a negative count or a character code outside 0 to 255 raises error 5
// through fail(), while a start or count reaching past the end of the text just yields less, or
// nothing.
int position(const std::string& text, const std::string& sought, int start) {
  if (start < 1) fail(Error::IllegalFunctionCall);
  if (text.empty()) return 0;
  if (static_cast<size_t>(start) > text.size()) return 0;
  // Comes after the range check: an empty sought text is found at start 3 of "abc", but not at 4.
  if (sought.empty()) return start;
  auto at = text.find(sought, static_cast<size_t>(start - 1));
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string left(const std::string& text, int n) {
  if (n < 0) fail(Error::IllegalFunctionCall);
  return text.substr(0, static_cast<size_t>(n));
}

std::string right(const std::string& text, int n) {
  if (n < 0) fail(Error::IllegalFunctionCall);
  // Keeps the subtraction below from wrapping around when n exceeds the size.
  if (static_cast<size_t>(n) >= text.size()) return text;
  return text.substr(text.size() - static_cast<size_t>(n));
}

std::string middle(const std::string& text, int start, int n) {
  if (start < 1 || n < 0) fail(Error::IllegalFunctionCall);
  // substr would throw std::out_of_range for a start more than one past the end.
  if (static_cast<size_t>(start) > text.size()) return "";
  return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(n));
}

std::string trim_leading(const std::string& text) {
  auto at = text.find_first_not_of(' ');
  return at == std::string::npos ? "" : text.substr(at);
}

std::string trim_trailing(const std::string& text) {
  auto at = text.find_last_not_of(' ');
  return at == std::string::npos ? "" : text.substr(0, at + 1);
}

std::string upper(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string lower(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string repeat(int count, int code) {
  if (count < 0 || code < 0 || code > 255) fail(Error::IllegalFunctionCall);
  return std::string(static_cast<size_t>(count), static_cast<char>(code));
}

std::string blanks(int count) { return repeat(count, ' '); }

std::string visible(const std::string& text, std::string_view kept) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto code = static_cast<unsigned char>(c);
    if ((code < 0x20 || code == 0x7f) && kept.find(c) == std::string_view::npos) {
      out += '^';
      // Flipping bit 0x40 gives the caret letter: 0x1B becomes 0x5B, "[", and 0x7F becomes 0x3F,
      // "?".
      out += static_cast<char>(code ^ 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

std::string without_controls(const std::string& text, size_t longest) {
  std::string out;
  for (char c : text) {
    // Only characters kept count towards the limit; the trim afterwards can make the result
    // shorter still.
    if (out.size() == longest) break;
    // Compared as unsigned so that bytes from 0x80 up are kept where char is signed.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
  }
  return trim_trailing(out);
}

}  // namespace tarvo::text

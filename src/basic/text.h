// Text operations with the BASIC runtime's positions (1-based) and its error 5 cases.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::text {

int position(const std::string& text, const std::string& sought, int start = 1);
std::string left(const std::string& text, int n);
std::string right(const std::string& text, int n);
std::string middle(const std::string& text, int start, int n);
std::string trim_leading(const std::string& text);
std::string trim_trailing(const std::string& text);
// Control characters (codes 0 to 31 and 127) in the caret form, ESC as ^[ and DEL as ^?:
// what came from the air is shown, never obeyed by a terminal. The characters in `kept`
// (a log's tabs and line ends) stand as they are.
std::string visible(const std::string& text, std::string_view kept = {});
std::string upper(const std::string& text);
std::string lower(const std::string& text);
std::string repeat(int count, int code);
std::string blanks(int count);
// Words from a station or an outside program for a line the sysop reads: control
// characters left out, at most `longest` characters, no trailing blanks.
std::string without_controls(const std::string& text, size_t longest = 200);

}  // namespace tarvo::text

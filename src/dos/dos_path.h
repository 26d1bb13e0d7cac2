// A DOS name as the settings, the BBS and the messages spell it (drive letter, backslashes,
// 8.3 names): a type of its own, so that it is never passed where a host path
// (host/host_path.h) belongs, nor the other way round. FileSystem turns one into the other.
#pragma once

#include <string>
#include <string_view>

namespace tarvo {

class DosPath {
 public:
  // A name written in the code ("tarvo.ptr", "*.ERR") is a DOS name as it stands; one
  // made at run time (a setting, a name from a message) says so.
  DosPath(const char* literal) : text_(literal) {}  // NOLINT: implicit for literals only
  explicit DosPath(std::string text) : text_(std::move(text)) {}

  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

  // A setting naming a directory with a name or a pattern after it: setting + "\" + name.
  DosPath operator/(std::string_view name) const { return DosPath(text_ + "\\" + std::string(name)); }

  bool operator==(const DosPath&) const = default;

 private:
  std::string text_;
};

}  // namespace tarvo

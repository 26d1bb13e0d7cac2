// A path on the host, as POSIX takes it: a type of its own, so that it is never passed
// where a DOS name (dos/dos_path.h) belongs, nor the other way round.
#pragma once

#include <compare>
#include <string>
#include <string_view>

namespace tarvo {

class HostPath {
 public:
  HostPath() = default;
  explicit HostPath(std::string path) : path_(std::move(path)) {}

  const std::string& str() const { return path_; }
  const char* c_str() const { return path_.c_str(); }
  bool empty() const { return path_.empty(); }

  // The entry of that name in this directory.
  HostPath operator/(std::string_view name) const {
    // Made in one allocation: every file the job opens is named so.
    bool slash = !path_.empty() && path_.back() != '/';
    std::string joined;
    joined.reserve(path_.size() + (slash ? 1 : 0) + name.size());
    joined.append(path_);
    if (slash) joined.push_back('/');
    joined.append(name);
    return HostPath(std::move(joined));
  }
  // The directory part: "/" for the root's entries, "." for a bare name.
  HostPath dir() const {
    auto at = path_.find_last_of('/');
    if (at == std::string::npos) return HostPath(".");
    return HostPath(at == 0 ? "/" : path_.substr(0, at));
  }
  // The last component.
  std::string_view name() const {
    auto at = path_.find_last_of('/');
    return at == std::string::npos ? std::string_view(path_) : std::string_view(path_).substr(at + 1);
  }

  auto operator<=>(const HostPath&) const = default;
  bool operator==(const HostPath&) const = default;

 private:
  std::string path_;
};

}  // namespace tarvo

// 8.3 name rules and find-first pattern matching.
#include "dos/dos_name.h"

#include <array>
#include <string_view>

#include "basic/error.h"

namespace tarvo::dos {

namespace {

// A blank is no refused character: it stays part of the name, on the host too.
constexpr std::array<bool, 256> kRefused = [] {
  std::array<bool, 256> refused{};
  for (int c = 0; c < 0x20; ++c) refused[static_cast<size_t>(c)] = true;
  for (unsigned char c : std::string_view("\"+,:;<=>[]|*?/\\")) refused[c] = true;
  return refused;
}();

bool all_allowed(std::string_view s) {
  // every character looked at, without a branch each: names are short
  bool refused = false;
  for (unsigned char c : s) refused |= kRefused[c];
  return !refused;
}

std::string_view without_trailing_blanks(std::string_view s) {
  auto at = s.find_last_not_of(' ');
  return at == std::string_view::npos ? std::string_view() : s.substr(0, at + 1);
}

// Name part and extension padded to 8 and 3, as a find-first record holds them.
using Fields = std::array<char, 11>;

Fields padded(std::string_view name, bool pattern) {
  Fields out;
  out.fill(' ');
  auto point = name.find('.');
  std::string_view parts[2] = {name.substr(0, point),
                               point == std::string_view::npos ? std::string_view() : name.substr(point + 1)};
  size_t at = 0;
  for (int f = 0; f < 2; ++f) {
    size_t width = f == 0 ? 8 : 3, used = 0;
    for (char c : parts[f]) {
      if (used >= width) break;
      if (pattern && c == '*') {
        while (used < width) out[at + used++] = '?';
        break;
      }
      out[at + used++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    at += width;
  }
  return out;
}

}  // namespace

bool has_wildcard(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

std::string checked_name(std::string_view given) {
  std::string_view name = given;
  auto point = name.find('.');
  if (point != std::string_view::npos && point > 8) fail(Error::BadFileName);  // the point after the eighth is a second one
  if (point != std::string_view::npos && point + 1 == name.size()) {
    name.remove_suffix(1);  // "NAME." is NAME without an extension
    point = std::string_view::npos;
  }
  std::string_view base = name.substr(0, point);
  std::string_view ext = point == std::string_view::npos ? std::string_view() : name.substr(point + 1);
  if (point == std::string_view::npos && base.size() > 8) {
    ext = base.substr(8);
    base = base.substr(0, 8);
  }
  if (ext.size() > 3) ext = ext.substr(0, 3);
  // Blanks that end the name or the extension are no part of it, as on DOS: AB .P01 is
  // AB.P01, which every later step (the listing, the decoder, the purge) names alike.
  base = without_trailing_blanks(base);
  ext = without_trailing_blanks(ext);
  // a base longer than 8 is cut or refused above
  if (base.empty() || ext.find('.') != std::string_view::npos) fail(Error::BadFileName);
  if (!all_allowed(base) || !all_allowed(ext)) fail(Error::BadFileName);
  std::string checked(base);
  if (!ext.empty()) {
    checked += '.';
    checked += ext;
  }
  return checked;
}

bool visible_name(const std::string& host_name) {
  std::string_view name = host_name;
  auto point = name.find('.');
  std::string_view base = name.substr(0, point);
  if (base.empty() || base.size() > 8 || !all_allowed(base) || base.back() == ' ') return false;
  if (point == std::string_view::npos) return true;
  std::string_view ext = name.substr(point + 1);
  return !ext.empty() && ext.size() <= 3 && all_allowed(ext) && ext.find('.') == std::string_view::npos &&
         ext.back() != ' ';
}

bool matches(const std::string& pattern, const std::string& name) {
  Fields p = padded(pattern, true), n = padded(name, false);
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

}  // namespace tarvo::dos

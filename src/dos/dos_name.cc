// 8.3 name rules and find-first pattern matching.
#include "dos/dos_name.h"

#include <cstring>

#include "basic/error.h"
#include "basic/text.h"

namespace tarvo::dos {

namespace {

// A blank is no refused character: it stays part of the name, on the host too.
bool refused_char(unsigned char c) {
  return c < 0x20 || std::strchr("\"+,:;<=>[]|*?/\\", c) != nullptr;
}

bool all_allowed(const std::string& s) {
  for (unsigned char c : s)
    if (refused_char(c)) return false;
  return true;
}

// Name part and extension padded to 8 and 3, as a find-first record holds them.
std::string padded(const std::string& name_part, const std::string& ext, bool pattern) {
  auto field = [pattern](const std::string& part, size_t width) {
    std::string out;
    for (char c : part) {
      if (out.size() >= width) break;
      if (pattern && c == '*') {
        out.append(width - out.size(), '?');
        break;
      }
      out += c;
    }
    out.append(width - out.size(), ' ');
    return out;
  };
  return text::upper(field(name_part, 8) + field(ext, 3));
}

}  // namespace

bool has_wildcard(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

std::string checked_name(const std::string& given) {
  std::string name = given;
  auto point = name.find('.');
  if (point != std::string::npos && point > 8) fail(Error::BadFileName);  // the point after the eighth is a second one
  if (point != std::string::npos && point + 1 == name.size()) {
    name.pop_back();  // "NAME." is NAME without an extension
    point = std::string::npos;
  }
  std::string base = name.substr(0, point);
  std::string ext = point == std::string::npos ? "" : name.substr(point + 1);
  if (point == std::string::npos && base.size() > 8) {
    ext = base.substr(8);
    base.resize(8);
  }
  if (ext.size() > 3) ext.resize(3);
  // Blanks that end the name or the extension are no part of it, as on DOS: AB .P01 is
  // AB.P01, which every later step (the listing, the decoder, the purge) names alike.
  base = text::trim_trailing(base);
  ext = text::trim_trailing(ext);
  // a base longer than 8 is cut or refused above
  if (base.empty() || ext.find('.') != std::string::npos) fail(Error::BadFileName);
  if (!all_allowed(base) || !all_allowed(ext)) fail(Error::BadFileName);
  return ext.empty() ? base : base + "." + ext;
}

bool visible_name(const std::string& host_name) {
  auto point = host_name.find('.');
  std::string base = host_name.substr(0, point);
  if (base.empty() || base.size() > 8 || !all_allowed(base) || base.back() == ' ') return false;
  if (point == std::string::npos) return true;
  std::string ext = host_name.substr(point + 1);
  return !ext.empty() && ext.size() <= 3 && all_allowed(ext) && ext.find('.') == std::string::npos &&
         ext.back() != ' ';
}

bool matches(const std::string& pattern, const std::string& name) {
  auto split = [](const std::string& s, std::string& base, std::string& ext) {
    auto point = s.find('.');
    base = s.substr(0, point);
    ext = point == std::string::npos ? "" : s.substr(point + 1);
  };
  std::string pb, pe, nb, ne;
  split(pattern, pb, pe);
  split(name, nb, ne);
  std::string p = padded(pb, pe, true), n = padded(nb, ne, false);
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] != '?' && p[i] != n[i]) return false;
  return true;
}

}  // namespace tarvo::dos

// Names and time stamps of 7PLUS files.
#include "sevenplus/names.h"

#include <cctype>
#include <cstdio>

namespace sevenplus {
namespace {

// Makes 8.3 names and part file names from host file names, and converts file times to 32-bit DOS
// stamps and back. dos_name cuts stem and extension with dos_part, which passes each character
// through dos_char; name_stem, part_file_name and upper_name work with the pieces. Stamps hold
// local time, so dos_stamp and stamp_time agree only under the same time zone.
char dos_char(unsigned char c) {
  if (std::isalnum(c)) return static_cast<char>(std::toupper(c));
  static constexpr std::string_view allowed = "!#$%&'()-@^_`{}~";
  if (c >= 0x80 || allowed.find(static_cast<char>(c)) != std::string_view::npos)
    return static_cast<char>(c);
  return '_';
}

std::string dos_part(std::string_view s, std::size_t width) {
  std::string out;
  for (std::size_t i = 0; i < s.size() && out.size() < width; ++i)
    out.push_back(dos_char(static_cast<unsigned char>(s[i])));
  return out;
}

}  // namespace

std::string dos_name(std::string_view file_name) {
  auto dot = file_name.rfind('.');
  // A leading dot starts no extension: ".profile" becomes "_PROFILE". Otherwise the last dot
  // divides and earlier ones turn into underscores: "archive.tar.gz" gives "ARCHIVE_.GZ".
  if (dot == std::string_view::npos || dot == 0) return dos_part(file_name, 8);
  std::string stem = dos_part(file_name.substr(0, dot), 8);
  std::string ext = dos_part(file_name.substr(dot + 1), 3);
  return ext.empty() ? stem : stem + "." + ext;
}

std::string_view name_stem(std::string_view name) {
  auto dot = name.find('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string part_file_name(std::string_view stem, int part, int parts) {
  std::string out;
  for (char c : stem) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (parts == 1) return out + ".7pl";
  char ext[8];
  // The number is hexadecimal, so part 10 is ".p0a"; the mask keeps it to two digits.
  std::snprintf(ext, sizeof ext, ".p%02x", part & 0xFF);
  return out + ext;
}

std::string upper_name(std::string_view stem, std::string_view ext) {
  std::string out;
  for (char c : stem) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  out.push_back('.');
  for (char c : ext) out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return out;
}

std::uint32_t dos_stamp(std::time_t t) {
  std::tm tm{};
  // DOS dates begin in 1980; earlier times get 1980-01-01 00:00, which is 0x00210000.
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (1u << 5 | 1u) << 16;
  std::uint32_t date = static_cast<std::uint32_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  std::uint32_t time = static_cast<std::uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
  return date << 16 | time;
}

std::time_t stamp_time(std::uint32_t stamp) {
  // 0x2A4320A3 splits into 0x2A43, 2001-02-03, and 0x20A3, 04:05:06. Seconds are stored halved, so
  // an odd one comes back one lower.
  std::uint32_t date = stamp >> 16, time = stamp & 0xFFFF;
  std::tm tm{};
  tm.tm_year = static_cast<int>(date >> 9) + 80;
  tm.tm_mon = static_cast<int>((date >> 5) & 15) - 1;
  tm.tm_mday = static_cast<int>(date & 31);
  tm.tm_hour = static_cast<int>(time >> 11);
  tm.tm_min = static_cast<int>((time >> 5) & 63);
  tm.tm_sec = static_cast<int>(time & 31) * 2;
  // The bit fields hold more than a clock or calendar does: stored seconds of 30 would mean 60.
  // Day 31 of a shorter month passes, and mktime carries it into the next month.
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 ||
      tm.tm_sec > 59)
    return -1;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::string stamp_text(std::uint32_t stamp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "[%08X]", static_cast<unsigned>(stamp));
  return buf;
}

}  // namespace sevenplus

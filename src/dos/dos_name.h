// DOS file names: the 8.3 rules, the characters refused with error 64, and name patterns.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::dos {

// The name as the file system takes it (8.3 truncation applied, letter case kept);
// error 64 for a name it refuses.
std::string checked_name(std::string_view given);

// Whether a host directory entry is visible to the job: a valid 8.3 name as it stands.
bool visible_name(const std::string& host_name);

// Pattern match with * and ?, letter case not counting (find-first rules).
bool matches(const std::string& pattern, const std::string& name);

bool has_wildcard(const std::string& name);

// The base name of a file name: all before its point (the whole name when it has none).
inline std::string_view base_of(std::string_view name) { return name.substr(0, name.find('.')); }

}  // namespace tarvo::dos

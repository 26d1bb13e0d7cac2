// Message body extraction: 7PLUS parts and correction files copied out of message files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scan/part_reference.h"
#include "settings/run_state.h"
#include "dos/platform.h"

namespace tarvo {

// What the marker tests read of one line, gathered piece by piece: the line's start and
// where the searched words stand, never the whole line, however long it is.
class MarkerLine {
 public:
  void feed(std::string_view piece);

  bool is_part() const { return part_at_ != kNone; }
  bool is_correction() const { return text_at_ != kNone && text_at_ >= 1 && cor_at_ != kNone; }
  // A part line whose name fields, number and path test no further character can change:
  // its copy may begin before the rest of the line is read.
  bool part_settled() const;
  uint64_t length() const { return length_; }  // of what was fed
  // From the name field (columns 20 to 31); error 5 for a point between columns 10 and
  // 19. A base name of more than eight characters comes back as its first nine: no open
  // takes a name that long, and the copy fails as it would.
  std::string base_name() const;
  bool base_has_path() const;  // \ / or : anywhere in the base name
  std::string part_number() const;
  int part_total() const;  // the "of NNN" of the marker; 0 when it holds no number there
  std::string correction_name() const;

 private:
  static constexpr uint64_t kNone = UINT64_MAX;
  static constexpr size_t kHead = 32;  // the marker fields stand within this after the blanks
  void find_word(std::string_view piece, std::string_view word, uint64_t& at) const;
  int64_t base_count() const;
  uint64_t length_ = 0, blanks_ = 0;
  bool blanks_done_ = false;
  std::string head_;  // the line after its leading blanks, up to kHead characters
  std::string tail_;  // the last characters fed, for a word split between pieces
  uint64_t part_at_ = kNone, text_at_ = kNone, cor_at_ = kNone;  // indexes in the line
  uint64_t point_at_ = kNone;                                     // first "." from index 9
  uint64_t path_at_ = kNone;  // first \ / : from the base name's start on
};

bool is_part_marker(const std::string& line);
bool is_correction_marker(const std::string& line);
std::string base_name_of(const std::string& marker);    // as MarkerLine::base_name
std::string part_number_of(const std::string& marker);  // "01", "0A" for part 10
std::string correction_name_of(const std::string& marker);
std::string correction_base_name_of(const std::string& correction_name);  // before its point

// Every part and correction copied out goes into found, with the message's sender.
void extract_message(RunState& state, Platform& p, const DosPath& message_path,
                     const std::string& sender, std::vector<Collected>& found);

}  // namespace tarvo

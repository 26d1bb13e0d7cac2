// Copies from the first marker line to the end of the message, every line ending CR LF, in pieces.
#include "scan/extraction.h"

#include <algorithm>
#include <cstring>

#include "dos/files.h"
#include "settings/progress_screen.h"
#include "basic/error.h"
#include "basic/line_reading.h"
#include "basic/text.h"

namespace tarvo {

namespace {

// Names come from any station on the air: a name is a name, never a path.
void refuse_path(const std::string& name) {
  if (name.find_first_of("\\/:") != std::string::npos) fail(Error::BadFileName);
}

// The marker words all begin so: a line without it is no marker line.
constexpr std::string_view kMarkerStart = "go_";

// Tells whether kMarkerStart occurs in the pieces of one line.
class MarkerStartWatch {
 public:
  void feed(std::string_view piece) {
    if (found_) return;
    // The rarest of its characters: a piece without it holds the start only across the joint.
    if (std::memchr(piece.data(), '_', piece.size())) {
      char joint[4] = {before_[0], before_[1], piece[0], piece.size() > 1 ? piece[1] : '\0'};
      found_ = std::string_view(joint, 4).find(kMarkerStart) != std::string_view::npos ||
               piece.find(kMarkerStart) != std::string_view::npos;
    }
    before_[0] = piece.size() > 1 ? piece[piece.size() - 2] : before_[1];
    before_[1] = piece.back();
  }
  bool found() const { return found_; }

 private:
  bool found_ = false;
  char before_[2] = {0, 0};  // the last two characters of the piece before
};

// Where the line holding the byte at limit begins: after the last CR or LF before it.
size_t line_begin(std::string_view chunk, size_t limit) {
  size_t begin = 0;
  for (char end : {'\r', '\n'})
    if (const void* hit = ::memrchr(chunk.data() + begin, end, limit - begin))
      begin = static_cast<size_t>(static_cast<const char*>(hit) - chunk.data()) + 1;
  return begin;
}

// Goes past the lines that cannot be marker lines, many at a time: every marker word holds
// an underscore, and NUL bytes (dropped from lines) never make one. Stops at the start of
// the first line that holds one, or of a line longer than the buffer; false when no line
// is left that could be a marker line.
bool skip_to_candidate(ByteSource& in) {
  for (;;) {
    std::string_view chunk = in.buffered();
    if (chunk.empty()) return false;
    const void* hit = std::memchr(chunk.data(), '_', chunk.size());
    size_t limit = hit ? static_cast<size_t>(static_cast<const char*>(hit) - chunk.data()) : chunk.size();
    in.skip(line_begin(chunk, limit));
    if (hit) return true;
    if (!in.more()) return in.buffered().size() >= in.buffer_size();
  }
}

// The rest of the line begun, read once for the marker tests.
MarkerLine marker_of_line(LinePieces& lines) {
  MarkerLine marker;
  std::string_view piece;
  while (lines.next(piece)) marker.feed(piece);
  return marker;
}

// The same, up to where the line is known to be a part with its name: a long line is
// then copied in the same reading. whole: whether the line was read to its end.
MarkerLine marker_of_line_start(LinePieces& lines, bool& whole) {
  MarkerLine marker;
  std::string_view piece;
  whole = false;
  while (!marker.part_settled()) {
    if (!lines.next(piece)) {
      whole = true;
      break;
    }
    marker.feed(piece);
  }
  return marker;
}

bool holds_marker_start(std::string_view text) {
  return std::memchr(text.data(), '_', text.size()) && text.find(kMarkerStart) != std::string_view::npos;
}

// The line starting at an offset read before, read again for the marker tests.
MarkerLine marker_at(LinePieces& lines, uint64_t start) {
  lines.rewind(start);
  return lines.start() ? marker_of_line(lines) : MarkerLine();
}

// Copies from the line at start to the end of the message and tells where its last line
// begins, for the correction test after a part; a line is never held whole. Lines already
// ending in CR LF go out as they stand, as many at a time as the buffer holds. first: the
// marker of the line at start when it was not read to its end, fed the rest of it here.
uint64_t copy_to_end(Platform& p, LinePieces& lines, uint64_t start, bool& last_may_mark,
                     MarkerLine* first = nullptr) {
  lines.rewind(start);
  uint64_t last = start;
  for (;;) {
    std::string_view run, text, last_text;
    bool cr_lf = false, any = false;
    uint64_t at = lines.offset();
    for (;;) {
      size_t last_begins = 0;
      // Most of a part: lines that go out as they stand, found many at a time.
      if (!first && lines.crlf_lines(text, last_begins)) {
        if (!run.empty() && run.data() + run.size() != text.data()) {
          p.files.write(kCopyChannel, run);
          run = {};
        }
        run = std::string_view(run.empty() ? text.data() : run.data(), run.size() + text.size());
        last = at + last_begins;
        last_text = text.substr(last_begins, text.size() - last_begins - 2);
        any = true;
        at = lines.offset();
        continue;
      }
      if (!lines.plain_line(text, cr_lf)) break;
      if (first && at == start) {
        if (first->length() < text.size()) first->feed(text.substr(static_cast<size_t>(first->length())));
        first = nullptr;
      }
      last = at;
      last_text = text;
      any = true;
      if (cr_lf && (run.empty() || run.data() + run.size() == text.data())) {
        run = std::string_view(run.empty() ? text.data() : run.data(), run.size() + text.size() + 2);
      } else {
        if (!run.empty()) p.files.write(kCopyChannel, run);
        run = {};
        p.files.write(kCopyChannel, text);
        p.files.write(kCopyChannel, "\r\n");
      }
      at = lines.offset();
    }
    if (!run.empty()) p.files.write(kCopyChannel, run);
    if (any) last_may_mark = holds_marker_start(last_text);
    if (!lines.start()) break;
    last = lines.line_start();
    MarkerStartWatch watch;
    std::string_view piece;
    uint64_t fed = 0;  // of the line at start, for its marker
    while (lines.next(piece)) {
      p.files.write(kCopyChannel, piece);
      if (!first) watch.feed(piece);  // the line at start has its marker read in full
      if (first && last == start) {
        if (first->length() < fed + piece.size())
          first->feed(piece.substr(first->length() > fed ? static_cast<size_t>(first->length() - fed) : 0));
        fed += piece.size();
      }
    }
    p.files.write(kCopyChannel, "\r\n");
    last_may_mark = watch.found();
    first = nullptr;
  }
  return last;
}

// Where \ / or : first stands from an index on: three fast searches, not one slow one.
size_t first_path_char(std::string_view piece, size_t from) {
  size_t first = piece.size();
  for (char c : {'\\', '/', ':'})
    if (const void* hit = std::memchr(piece.data() + from, c, first - from))
      first = static_cast<size_t>(static_cast<const char*>(hit) - piece.data());
  return first == piece.size() ? std::string_view::npos : first;
}

}  // namespace

void MarkerLine::find_word(std::string_view piece, std::string_view word, uint64_t& at) const {
  if (at != kNone) return;
  std::string joint = tail_;
  joint.append(piece.substr(0, word.size() - 1));
  if (auto i = joint.find(word); i != std::string::npos) {
    at = length_ - tail_.size() + i;
    return;
  }
  if (auto i = piece.find(word); i != std::string_view::npos) at = length_ + i;
}

bool MarkerLine::part_settled() const {
  if (part_at_ == kNone || !blanks_done_ || head_.size() < kHead) return false;
  int64_t count = base_count();
  return count < 0 || path_at_ != kNone || length_ >= blanks_ + 18 + static_cast<uint64_t>(count);
}

void MarkerLine::feed(std::string_view piece) {
  // Past the head, a point or a path character can change nothing the name is made of.
  const bool head_done = head_.size() == kHead;
  if (!blanks_done_) {
    size_t b = piece.find_first_not_of(' ');
    blanks_ += b == std::string_view::npos ? piece.size() : b;
    blanks_done_ = b != std::string_view::npos;
  }
  if (blanks_done_ && head_.size() < kHead) {
    uint64_t skip = blanks_ > length_ ? blanks_ - length_ : 0;
    if (skip < piece.size()) head_.append(piece.substr(static_cast<size_t>(skip), kHead - head_.size()));
  }
  find_word(piece, "go_7+.", part_at_);
  find_word(piece, "go_text.", text_at_);
  find_word(piece, ".COR", cor_at_);
  if (point_at_ == kNone && !head_done) {
    size_t from = length_ >= 9 ? 0 : static_cast<size_t>(9 - length_);
    if (from < piece.size())
      if (auto i = piece.find('.', from); i != std::string_view::npos) point_at_ = length_ + i;
  }
  if (blanks_done_ && path_at_ == kNone &&
      !(head_done && (base_count() < 0 || length_ >= blanks_ + 18 + static_cast<uint64_t>(base_count())))) {
    uint64_t base_start = blanks_ + 18;
    size_t from = base_start > length_ ? static_cast<size_t>(base_start - length_) : 0;
    if (from < piece.size())
      if (size_t i = first_path_char(piece, from); i != std::string_view::npos) path_at_ = length_ + i;
  }
  tail_.append(piece.substr(piece.size() > 7 ? piece.size() - 7 : 0));
  if (tail_.size() > 7) tail_.erase(0, tail_.size() - 7);
  length_ += piece.size();
}

// The base name is the trimmed line from position 19 on, as many characters as the
// first point from position 10 on stands past position 20; negative when that point
// stands before position 20. A file without an extension (README) has no point in its
// name field (positions 19 to 30 of the trimmed line), and the first point further on,
// that of "v2.2", would put the header's numbers into the name: then the base name is
// the name field without its trailing blanks.
int64_t MarkerLine::base_count() const {
  int64_t point = point_at_ == kNone ? 0 : static_cast<int64_t>(point_at_) + 1;
  if (point > 0 && point < 20) return point - 20;
  std::string field = head_.size() > 18 ? head_.substr(18, 12) : "";
  if (field.find('.') == std::string::npos)
    return static_cast<int64_t>(text::trim_trailing(field).size());
  return point - 20;
}

std::string MarkerLine::base_name() const {
  int64_t count = base_count();
  if (count < 0) fail(Error::IllegalFunctionCall);
  uint64_t from = blanks_ + 18;
  uint64_t n = length_ > from ? std::min<uint64_t>(static_cast<uint64_t>(count), length_ - from) : 0;
  if (n == 0) return "";
  return head_.substr(18, n > 8 ? 9 : static_cast<size_t>(n));
}

bool MarkerLine::base_has_path() const {
  int64_t count = base_count();
  return count > 0 && path_at_ != kNone && path_at_ < blanks_ + 18 + static_cast<uint64_t>(count);
}

std::string MarkerLine::part_number() const {
  std::string start;
  for (uint64_t i = 0; i < 12 && i < length_; ++i)
    start += i < blanks_ ? ' ' : head_[static_cast<size_t>(i - blanks_)];
  return part_number_of(start);
}

int MarkerLine::part_total() const {
  std::string digits = text::middle(head_, 15, 3);
  if (digits.size() != 3 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  int total = std::stoi(digits);
  return total <= 255 ? total : 0;
}

std::string MarkerLine::correction_name() const {
  return text::trim_trailing(text::middle(head_, 10, 12));
}

namespace {

MarkerLine marker_of(const std::string& line) {
  MarkerLine marker;
  marker.feed(line);
  return marker;
}

}  // namespace

bool is_part_marker(const std::string& line) { return marker_of(line).is_part(); }

bool is_correction_marker(const std::string& line) { return marker_of(line).is_correction(); }

std::string base_name_of(const std::string& marker) { return marker_of(marker).base_name(); }

std::string correction_base_name_of(const std::string& correction_name) {
  return text::left(correction_name, text::position(correction_name + ".", ".") - 1);
}

std::string part_number_of(const std::string& marker) {
  // The decoder names parts by their number in two hexadecimal digits (.p0a for part 10).
  std::string digits = text::middle(marker, 9, 3);
  if (digits.size() == 3 && digits.find_first_not_of("0123456789") == std::string::npos) {
    int number = std::stoi(digits);
    if (number >= 1 && number <= 255) {
      constexpr std::string_view kHex = "0123456789ABCDEF";
      return {kHex[static_cast<size_t>(number) >> 4], kHex[static_cast<size_t>(number) & 15]};
    }
  }
  return text::middle(marker, 10, 2);
}

std::string correction_name_of(const std::string& marker) { return marker_of(marker).correction_name(); }

void extract_message(RunState& state, Platform& p, const DosPath& message_path,
                     const std::string& sender, std::vector<Collected>& found) {
  p.files.open(kMessageChannel, message_path, Mode::Input);
  ByteSource& in = p.files.input(kMessageChannel);
  LinePieces lines(in);
  while (skip_to_candidate(in)) {
    lines.rewind(in.offset());  // within the buffer: nothing is read again
    if (!lines.start()) break;
    uint64_t start = lines.line_start();
    bool whole = true;
    MarkerLine line = marker_of_line_start(lines, whole);
    if (line.is_part()) {
      // The name as the part file has it: without the blanks that end it.
      std::string base = text::trim_trailing(line.base_name()), number = line.part_number();
      if (line.base_has_path()) fail(Error::BadFileName);
      refuse_path(number);  // the part number text is a stranger's too
      DosPath part_file = state.path(Setting::PartsDir) / (base + ".P" + number);
      show(p.screen, Progress::PartFound);
      count_one(state.part_count);
      p.files.open_no_link(kCopyChannel, part_file, Mode::Output);
      bool last_may_mark = false;
      uint64_t last = copy_to_end(p, lines, start, last_may_mark, whole ? nullptr : &line);
      p.files.close(kCopyChannel);
      found.push_back({base, number, line.part_total(), sender});
      // The correction test is made on the message's last line; a message of one line
      // has been tested already.
      if (last != start) line = last_may_mark ? marker_at(lines, last) : MarkerLine();
      start = last;
    }
    if (line.is_correction()) {
      std::string name = line.correction_name();
      refuse_path(name);
      if (name.empty()) fail(Error::BadFileName);
      show(p.screen, Progress::CorrectionFound);
      count_one(state.correction_count);
      p.files.open_no_link(kCopyChannel, state.path(Setting::PartsDir) / name, Mode::Append);
      bool unused = false;
      copy_to_end(p, lines, start, unused);
      p.files.close(kCopyChannel);
      // A correction that still leaves the file incomplete brings a new ERR file, and its
      // report must reach whoever sent the correction, even when the parts came earlier.
      found.push_back({correction_base_name_of(name), "", 0, sender});
    }
  }
  p.files.close(kMessageChannel);
}

}  // namespace tarvo

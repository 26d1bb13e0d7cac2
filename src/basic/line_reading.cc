// Line reading of text files as the BBS, the decoder and Linux editors write them.
#include "basic/line_reading.h"

#include <bit>
#include <cstring>

#include "basic/error.h"

namespace tarvo {

std::string read_line(ByteSource& in) {
  LinePieces lines(in);
  if (!lines.start()) fail(Error::InputPastEnd);
  std::string line;
  std::string_view piece;
  while (lines.next(piece)) line.append(piece);
  return line;
}

bool LinePieces::start() {
  if (in_.at_end()) return false;
  line_start_ = in_.offset();
  state_ = State::InLine;
  return true;
}

void LinePieces::rewind(uint64_t offset) {
  in_.rewind(offset);
  state_ = State::Between;
  lf_found_ = false;
  lf_ = 0;
}

size_t LinePieces::first_lf(std::string_view chunk) {
  uint64_t from = in_.offset(), end = from + chunk.size();
  if (lf_found_ && lf_ >= from) return lf_ < end ? static_cast<size_t>(lf_ - from) : chunk.size();
  uint64_t search = !lf_found_ && lf_ > from ? lf_ : from;
  if (search >= end) return chunk.size();
  const char* s = chunk.data() + (search - from);
  const void* hit = std::memchr(s, '\n', static_cast<size_t>(end - search));
  lf_found_ = hit != nullptr;
  lf_ = hit ? search + static_cast<uint64_t>(static_cast<const char*>(hit) - s) : end;
  return static_cast<size_t>((hit ? lf_ : end) - from);
}

// Where the line ends in the chunk: the first CR, LF or NUL; npos when none is there.
size_t LinePieces::line_stop(std::string_view chunk) {
  size_t stop = first_lf(chunk);
  if (const void* cr = std::memchr(chunk.data(), '\r', stop))
    stop = static_cast<size_t>(static_cast<const char*>(cr) - chunk.data());
  if (const void* nul = std::memchr(chunk.data(), '\0', stop))
    stop = static_cast<size_t>(static_cast<const char*>(nul) - chunk.data());
  return stop == chunk.size() ? std::string_view::npos : stop;
}

namespace {

bool stops_line(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// Where the first CR, LF or NUL byte stands; the size when there is none. A line of text
// holds none before its end: sixteen bytes are looked at a time, the three searches in one.
size_t first_stop(std::string_view text) {
  using Block = unsigned char __attribute__((vector_size(16)));
  const char* s = text.data();
  size_t i = 0;
  for (; i + sizeof(Block) <= text.size(); i += sizeof(Block)) {
    Block b;
    std::memcpy(&b, s + i, sizeof b);
    auto hit = (b == '\r') | (b == '\n') | (b == 0);
    uint64_t half[2];
    std::memcpy(half, &hit, sizeof half);
    if ((half[0] | half[1]) == 0) continue;
    if constexpr (std::endian::native == std::endian::little)
      return i + static_cast<size_t>(half[0] != 0 ? std::countr_zero(half[0]) : 64 + std::countr_zero(half[1])) / 8;
    break;
  }
  for (; i < text.size(); ++i)
    if (stops_line(s[i])) return i;
  return text.size();
}

}  // namespace

bool LinePieces::plain_line(std::string_view& text, bool& cr_lf) {
  if (state_ != State::Between) return false;
  std::string_view chunk = in_.held();
  size_t stop = first_stop(chunk);
  if (stop >= chunk.size() || chunk[stop] == '\0') return false;
  cr_lf = chunk[stop] == '\r';
  if (cr_lf && (stop + 1 >= chunk.size() || chunk[stop + 1] != '\n')) return false;
  text = chunk.substr(0, stop);
  in_.skip(stop + (cr_lf ? 2 : 1));
  return true;
}

bool LinePieces::next(std::string_view& piece) {
  for (;;) {
    switch (state_) {
      case State::Between:
        return false;
      case State::AfterCr:
        // Looked at only now: peeking may refill the buffer the last piece points into.
        if (in_.peek() == '\n') in_.get();
        [[fallthrough]];
      case State::AfterEnd:
        state_ = State::Between;
        return false;
      case State::InLine:
        break;
    }
    std::string_view chunk = in_.buffered();
    if (chunk.empty()) {  // the end of the data ends the last line
      state_ = State::Between;
      return false;
    }
    size_t stop = line_stop(chunk);
    if (stop == std::string_view::npos) {
      // Keep the line whole in the buffer while it fits there.
      if (chunk.size() < in_.buffer_size()) {
        if (in_.more()) continue;
        chunk = in_.buffered();  // moved to the buffer's start
      }
      piece = chunk;
      in_.skip(chunk.size());
      return true;
    }
    char c = chunk[stop];
    in_.skip(stop + 1);
    if (c != 0) state_ = c == '\r' ? State::AfterCr : State::AfterEnd;
    if (stop > 0) {
      piece = chunk.substr(0, stop);
      return true;
    }
    // NUL bytes never become part of a line; an empty line ends here
  }
}

}  // namespace tarvo

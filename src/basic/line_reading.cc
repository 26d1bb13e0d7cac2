// Line reading of text files as the BBS, the decoder and Linux editors write them.
#include "basic/line_reading.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "basic/error.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Where CR, LF and NUL stand in sixteen bytes: one bit a byte, the first byte's lowest.
struct Stops {
  uint32_t cr, lf, nul;
};

// Of the first count of the sixteen; those past it count as NULs.
Stops stops_of(const char* bytes, size_t count) {
  Stops s{0, 0, 0};
  for (uint32_t i = 0; i < 16; ++i) {
    char c = i < count ? bytes[i] : '\0';
    s.cr |= static_cast<uint32_t>(c == '\r') << i;
    s.lf |= static_cast<uint32_t>(c == '\n') << i;
    s.nul |= static_cast<uint32_t>(c == '\0') << i;
  }
  return s;
}

Stops stops_of(const char* bytes) {
#if defined(__SSE2__)
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  auto bits = [&](char c) { return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8(c)))); };
  return {bits('\r'), bits('\n'), bits('\0')};
#else
  return stops_of(bytes, 16);
#endif
}

// The lines found so far, taken one step of sixteen bytes further: false once they end.
struct CrLfLines {
  size_t end = 0, begins = 0;  // of the lines found: where they end, where the last begins
  uint32_t carry = 0;          // a CR in the step before's last byte

  bool step(const Stops& s, size_t at) {
    if ((s.cr | s.lf | s.nul | carry) == 0) return true;  // the middle of a line
    uint32_t lf = s.lf, bad = s.nul | (lf ^ ((s.cr << 1 | carry) & 0xffff));
    carry = s.cr >> 15;
    if (bad) lf &= (1u << std::countr_zero(bad)) - 1;
    if (lf) {
      int last = 31 - std::countl_zero(lf);
      uint32_t before = lf & ~(1u << last);
      begins = before ? at + static_cast<size_t>(31 - std::countl_zero(before)) + 1 : end;
      end = at + static_cast<size_t>(last) + 1;
    }
    return bad == 0;
  }
};

// The length of the whole CR LF lines the text begins with (none holding another CR, LF or
// NUL), and where the last of them begins. A line end is a CR with an LF after it: the LF
// bits of a step are its CR bits moved on by one, the last CR of the step before carried
// in; any other bit, and every NUL, ends the lines there.
size_t crlf_prefix(std::string_view text, size_t& last_begins) {
  CrLfLines lines;
  size_t at = 0;
  bool going = true;
  for (; going && at + 16 <= text.size(); at += 16) going = lines.step(stops_of(text.data() + at), at);
  // the bytes past the text are NULs, which end the lines
  if (going && at < text.size()) lines.step(stops_of(text.data() + at, text.size() - at), at);
  last_begins = lines.begins;
  return lines.end;
}

}  // namespace

bool LinePieces::crlf_lines(std::string_view& lines, size_t& last_begins) {
  if (state_ != State::Between) return false;
  std::string_view chunk = in_.held();
  size_t end = crlf_prefix(chunk, last_begins);
  if (end == 0) return false;
  lines = chunk.substr(0, end);
  in_.skip(end);
  return true;
}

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

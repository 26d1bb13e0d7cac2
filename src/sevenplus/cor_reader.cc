// Correction blocks from correction files.
#include "sevenplus/cor_reader.h"

#include <charconv>
#include <optional>

#include "sevenplus/format.h"

namespace sevenplus {
namespace {

// The width must fit exactly, so a shortened or lengthened field is refused instead of being read
// as another number. "08A" with width 3 gives 138.
std::optional<long> hex_field(std::string_view s, std::size_t width) {
  if (s.size() != width) return std::nullopt;
  long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  if (ec != std::errc() || p != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

// At most nine digits keep the value below 1000000000, which fits a long of 32 bits too.
std::optional<long> decimal_field(std::string_view s) {
  long v = 0;
  if (s.empty() || s.size() > 9) return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (ec != std::errc() || p != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

// "TEST.BIN 20000 08A [2A4320A3]": taken from the right, so the name may hold blanks.
bool parse_head(std::string_view s, CorrectionBlock& b) {
  auto last = s.rfind(' ');
  if (last == std::string_view::npos) return false;
  std::string_view ts = s.substr(last + 1);
  s = s.substr(0, last);
  if (ts.size() != 10 || ts.front() != '[' || ts.back() != ']') return false;
  auto stamp = hex_field(ts.substr(1, 8), 8);
  auto per_at = s.rfind(' ');
  if (!stamp || per_at == std::string_view::npos) return false;
  auto per = hex_field(s.substr(per_at + 1), 3);
  s = s.substr(0, per_at);
  auto size_at = s.rfind(' ');
  if (!per || size_at == std::string_view::npos || size_at == 0) return false;
  auto size = decimal_field(s.substr(size_at + 1));
  if (!size) return false;
  // The block is filled only after every field has parsed, so a bad head leaves its defaults
  // untouched.
  b.name = std::string(s.substr(0, size_at));
  b.size = *size;
  b.lines_per_part = static_cast<int>(*per);
  b.stamp = static_cast<std::uint32_t>(*stamp);
  return true;
}

// A state machine fed one line at a time, holding a single block. Head leads to Body, each line
// entry goes through Code and back to Body, and " P00:" leads to Crc, after which the block is
// handed over and the state is Idle again.
class Parser {
 public:
  Parser(std::size_t max_lines, const std::function<void(const CorrectionBlock&)>& use)
      : max_(max_lines), use_(use) {}

  void feed(std::string_view line, bool cut) {
    // Checked in every state, so a block broken off before its CRC is reported as unsound and does
    // not swallow the one that follows.
    if (line.substr(0, 10) == " go_text. ") {
      if (state_ != State::Idle) end(false);
      state_ = State::Head;
      return;
    }
    switch (state_) {
      case State::Idle: return;
      case State::Head: {
        static constexpr std::string_view prefix = "7PLUS correction: ";
        // Another kind of text follows the marker; no block has begun, so nothing is reported.
        if (line.substr(0, prefix.size()) != prefix) {
          state_ = State::Idle;
          return;
        }
        block_ = CorrectionBlock{};
        // An unreadable head still leads on to Body, so the block is reported, but never as ok.
        sound_ = !cut && parse_head(line.substr(prefix.size()), block_);
        // The sum starts with this line; the " go_text. " line before it is not part of it.
        crc_ = add(0, line);
        part_ = -1;
        state_ = State::Body;
        return;
      }
      case State::Body: {
        // Summed before the line is looked at, so " P00:" is covered as well. The CRC line itself
        // is not.
        crc_ = add(crc_, line);
        // Part numbers are hex: " P0A:" opens part 10. An unreadable number becomes 0 and so leads
        // to Crc too, with the block already marked unsound.
        if (line.size() == 5 && line.substr(0, 2) == " P" && line[4] == ':') {
          auto p = hex_field(line.substr(2, 2), 2);
          if (!p || *p > kMaxParts) sound_ = false;
          part_ = static_cast<int>(p.value_or(0));
          if (part_ == 0) state_ = State::Crc;
        } else if (line.size() == 6 && line.substr(0, 2) == " L" && line[5] == ':' && part_ > 0) {
          auto l = hex_field(line.substr(2, 3), 3);
          if (!l || *l >= kMaxLinesPerPart) sound_ = false;
          line_ = static_cast<int>(l.value_or(0));
          state_ = State::Code;
        } else {
          end(false);
        }
        return;
      }
      case State::Code: {
        crc_ = add(crc_, line);
        if (cut || line.size() != kLineChars) sound_ = false;
        // Entries past the limit are dropped but still summed, and reading goes on to the block's
        // end, so memory stays bounded.
        if (block_.lines.size() < max_)
          block_.lines.push_back({part_, line_, std::string(line)});
        else
          sound_ = false;
        // The part number is kept, so several line entries may follow one part entry.
        state_ = State::Body;
        return;
      }
      case State::Crc: {
        auto c = line.substr(0, 4) == "CRC " ? hex_field(line.substr(4), 4) : std::nullopt;
        end(c && static_cast<std::uint16_t>(*c) == crc_);
        return;
      }
    }
  }

  // Input that stops inside a block still yields that block, unsound. In Head there is nothing to
  // report yet.
  void finish() {
    if (state_ == State::Body || state_ == State::Code || state_ == State::Crc) end(false);
  }

 private:
  enum class State { Idle, Head, Body, Code, Crc };

  // Each line is summed with a '\n' after it, so the line boundaries count too.
  static std::uint16_t add(std::uint16_t crc, std::string_view line) {
    return crc_step(crc16(line, crc), '\n');
  }

  void end(bool crc_fits) {
    if (state_ != State::Head && state_ != State::Idle) {
      block_.ok = sound_ && crc_fits;
      // The reference is good only during the call, as the block is reset right after it; a caller
      // must copy what it keeps.
      use_(block_);
    }
    block_ = CorrectionBlock{};
    state_ = State::Idle;
  }

  std::size_t max_;
  // Held by reference, so the function must outlive the parser.
  const std::function<void(const CorrectionBlock&)>& use_;
  State state_ = State::Idle;
  CorrectionBlock block_;
  bool sound_ = false;
  std::uint16_t crc_ = 0;
  // The -1 lasts until the first part entry; a line entry before that ends the block as unsound.
  int part_ = -1, line_ = 0;
};

}  // namespace

void read_corrections(LineReader& in, std::size_t max_lines,
                      const std::function<void(const CorrectionBlock&)>& use) {
  Parser p(max_lines, use);
  std::string line;
  bool cut = false;
  while (in.next(line, cut)) p.feed(line, cut);
  p.finish();
}

std::vector<CorrectionBlock> parse_corrections(std::string_view text, std::size_t max_lines) {
  std::vector<CorrectionBlock> out;
  LineReader in(text.data(), text.size());
  read_corrections(in, max_lines, [&](const CorrectionBlock& b) { out.push_back(b); });
  return out;
}

}  // namespace sevenplus

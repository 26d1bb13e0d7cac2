// Console writing and wrapping rules, on a model that a terminal or a log mirrors.
#include "host/screen.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "basic/error.h"
#include "basic/text.h"

namespace tarvo {

Screen::Screen(Output output, std::FILE* stream) : output_(output), stream_(stream) {
  for (auto& r : cells_) r.assign(kColumns, ' ');
}

Screen::Output Screen::output_for(std::FILE* stream) {
  return ::isatty(::fileno(stream)) ? Output::Terminal : Output::Plain;
}

void Screen::clear() {
  for (auto& r : cells_) r.assign(kColumns, ' ');
  row_ = column_ = 1;
  lowest_written_ = 0;
  if (output_ == Output::Terminal) {
    std::fputs("\x1b[2J\x1b[H", stream_);
    std::fflush(stream_);
  }
}

void Screen::locate(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) fail(Error::IllegalFunctionCall);
  row_ = row;
  column_ = column;
}

void Screen::next_row() {
  column_ = 1;
  if (row_ < kRows) {
    ++row_;
    return;
  }
  for (int r = 0; r + 1 < kRows; ++r) cells_[r] = cells_[r + 1];
  cells_[kRows - 1].assign(kColumns, ' ');
  if (lowest_written_ > 1) --lowest_written_;
  for (int r = 1; r < kRows; ++r) touched_[r] = touched_[r + 1];
  touched_[kRows] = 0;
  if (output_ == Output::Terminal) std::fputs("\x1b[25;1H\n", stream_);
}

namespace {

// Eight characters a step: every message's name passes here.
bool holds_controls(std::string_view text) {
  constexpr uint64_t kEach = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    uint64_t del = w ^ (kEach * 0x7f);
    // a high bit where a byte is below 0x20 (and not above 0x7f), or is DEL
    if ((((w - kEach * 0x20) & ~w) | ((del - kEach) & ~del)) & kHigh) break;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7f) return true;
  return false;
}

}  // namespace

void Screen::print(std::string_view given, bool line_end) { print_padded(given, 0, line_end); }

void Screen::print_padded(std::string_view given, int blanks, bool line_end) {
  if (holds_controls(given)) {
    std::string shown = text::visible(std::string(given));
    shown.append(static_cast<size_t>(blanks), ' ');
    print_padded(shown, 0, line_end);
    return;
  }
  int size = static_cast<int>(given.size()) + blanks;
  if (size > 0 && column_ + size - 1 <= kColumns) {
    // Most writes stay in the row they start on: that row alone is written and shown.
    char* cell = cells_[static_cast<size_t>(row_ - 1)].data() + (column_ - 1);
    std::memcpy(cell, given.data(), given.size());
    std::memset(cell + given.size(), ' ', static_cast<size_t>(blanks));
    column_ += size;
    int row = row_, reached = column_ - 1;
    if (row > lowest_written_) lowest_written_ = row;
    if (line_end) next_row();
    if (output_ == Output::None) return;
    if (output_ == Output::Terminal) {
      show_row(row, reached);
      std::fflush(stream_);
    } else if (size_t last = given.find_last_not_of(' '); last != std::string_view::npos) {
      // the line ends with the text's last character: nothing after it needs looking at
      show_line(std::string_view(cells_[static_cast<size_t>(row - 1)]).substr(0, reached - size + last + 1));
    } else {
      show_row(row, reached);
    }
    return;
  }
  touched_.fill(0);
  if (size > 0 && column_ != 1 && column_ + size - 1 > kColumns) next_row();
  put(given, 0);
  put({}, static_cast<size_t>(blanks));
  Reached rows = touched_;
  int last = lowest_written_;  // no row below it was touched
  if (line_end) next_row();
  show(rows, last);
}

// The text, or as many blanks as count when there is no text, from the cursor on.
void Screen::put(std::string_view text, size_t count) {
  size_t left = text.empty() ? count : text.size();
  while (left > 0) {
    if (column_ > kColumns) next_row();
    size_t room = static_cast<size_t>(kColumns - column_ + 1), n = std::min(room, left);
    char* cell = cells_[static_cast<size_t>(row_ - 1)].data() + (column_ - 1);
    if (text.empty())
      std::memset(cell, ' ', n);
    else
      std::memcpy(cell, text.data() + (text.size() - left), n);
    column_ += static_cast<int>(n);
    touched_[static_cast<size_t>(row_)] = column_ - 1;
    if (row_ > lowest_written_) lowest_written_ = row_;
    left -= n;
  }
}

// Off a terminal a line shows a row only as far as the write reached: what an earlier,
// longer text left beyond it is not part of what the job just said.
void Screen::show(const Reached& rows, int last) {
  if (output_ == Output::None) return;
  for (int r = 1; r <= last; ++r)
    if (rows[r] != 0) show_row(r, rows[r]);
  // Off a terminal the lines go out in blocks: before each command and at the end.
  if (output_ == Output::Terminal) std::fflush(stream_);
}

void Screen::show_row(int r, int reached) {
  if (output_ == Output::Terminal) {
    std::fprintf(stream_, "\x1b[%d;1H", r);
    std::string_view line = shown(r, kColumns);
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fputs("\x1b[K", stream_);
  } else {
    show_line(shown(r, reached));
  }
}

void Screen::show_line(std::string_view line) {
  // One line a message: the stream is this thread's alone.
  ::fwrite_unlocked(line.data(), 1, line.size(), stream_);
  ::fputc_unlocked('\n', stream_);
}

void Screen::flush() {
  if (output_ != Output::None) std::fflush(stream_);
}

void Screen::finish() {
  if (output_ == Output::Terminal)
    std::fprintf(stream_, "\x1b[%d;1H", lowest_written_ + 1 > kRows ? kRows : lowest_written_ + 1);
  flush();
}

std::string_view Screen::shown(int number, int last_column) const {
  std::string_view r = std::string_view(cells_[number - 1]).substr(0, static_cast<size_t>(last_column));
  auto last = r.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : r.substr(0, last + 1);
}

std::string Screen::row(int number, int last_column) const { return std::string(shown(number, last_column)); }

}  // namespace tarvo

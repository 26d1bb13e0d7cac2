// Console writing and wrapping rules, on a model that a terminal or a log mirrors.
#include "host/screen.h"

#include <unistd.h>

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
  std::map<int, int> moved;
  for (auto [row, end] : touched_)
    if (row > 1) moved[row - 1] = end;
  touched_ = moved;
  if (output_ == Output::Terminal) std::fputs("\x1b[25;1H\n", stream_);
}

void Screen::put(char c) {
  if (column_ > kColumns) next_row();
  cells_[row_ - 1][column_ - 1] = c;
  touched_[row_] = column_;
  if (row_ > lowest_written_) lowest_written_ = row_;
  ++column_;
}

void Screen::print(const std::string& given, bool line_end) {
  std::string text = text::visible(given);
  touched_.clear();
  if (!text.empty() && column_ != 1 && column_ + static_cast<int>(text.size()) - 1 > kColumns)
    next_row();
  for (char c : text) put(c);
  std::map<int, int> rows = touched_;
  if (line_end) next_row();
  show(rows);
}

// Off a terminal a line shows a row only as far as the write reached: what an earlier,
// longer text left beyond it is not part of what the job just said.
void Screen::show(const std::map<int, int>& rows) {
  if (output_ == Output::None) return;
  for (auto [r, end] : rows) {
    if (output_ == Output::Terminal)
      std::fprintf(stream_, "\x1b[%d;1H%s\x1b[K", r, row(r).c_str());
    else
      std::fprintf(stream_, "%s\n", row(r, end).c_str());
  }
  // Off a terminal the lines go out in blocks: before each command and at the end.
  if (output_ == Output::Terminal) std::fflush(stream_);
}

void Screen::flush() {
  if (output_ != Output::None) std::fflush(stream_);
}

void Screen::finish() {
  if (output_ == Output::Terminal)
    std::fprintf(stream_, "\x1b[%d;1H", lowest_written_ + 1 > kRows ? kRows : lowest_written_ + 1);
  flush();
}

std::string Screen::row(int number, int last_column) const {
  std::string r = cells_[number - 1].substr(0, static_cast<size_t>(last_column));
  auto last = r.find_last_not_of(' ');
  return last == std::string::npos ? "" : r.substr(0, last + 1);
}

}  // namespace tarvo

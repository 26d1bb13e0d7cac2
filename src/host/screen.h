// The 80 by 25 console: a model in memory, drawn with VT100 on a terminal, as plain lines off it.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace tarvo {

class Screen {
 public:
  enum class Output { Terminal, Plain, None };
  static constexpr int kRows = 25, kColumns = 80;

  explicit Screen(Output output, std::FILE* stream = stdout);
  static Output output_for(std::FILE* stream);

  void clear();
  void locate(int row, int column);  // error 5 outside the screen
  void print(std::string_view text, bool line_end = true);
  // The text and then blanks, as one text.
  void print_padded(std::string_view text, int blanks, bool line_end = true);
  void flush();   // what was shown goes out now
  void finish();  // leaves a terminal's cursor below the last written row; flushes

  // Trailing blanks removed; last_column cuts the row there first.
  std::string row(int number, int last_column = kColumns) const;
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  Output output() const { return output_; }

 private:
  void next_row();
  void put(std::string_view text, size_t count);
  // By row number, the last column the latest write reached there; 0 for a row it left alone.
  using Reached = std::array<int, kRows + 1>;
  void show(const Reached& rows, int last);  // rows 1 to last
  void show_row(int number, int reached);  // reached: the last column the write reached
  void show_line(std::string_view line);   // off a terminal
  std::string_view shown(int number, int last_column) const;

  Output output_;
  std::FILE* stream_;
  std::array<std::string, kRows> cells_;
  int row_ = 1, column_ = 1;
  int lowest_written_ = 0;
  Reached touched_{};
};

}  // namespace tarvo

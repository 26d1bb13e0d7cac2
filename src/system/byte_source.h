// A forward-only byte stream of a text file that ends at the end-of-file mark (0x1A).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvo {

class ByteSource {
 public:
  // fill(buffer, size) returns how many bytes it put there, 0 at the end of the data.
  using Fill = std::function<size_t(char*, size_t)>;
  explicit ByteSource(Fill fill);
  static ByteSource of_text(std::string data);

  int peek();  // next byte, or -1 at the end of the data or an end-of-file mark
  int get();
  bool at_end() { return peek() < 0; }
  // The bytes buffered from the reading position on (up to any end-of-file mark);
  // empty only at the end of the data.
  std::string_view buffered();
  void skip(size_t count) { at_ += count; }

 private:
  bool refill();
  Fill fill_;
  std::string buffer_;
  size_t limit_ = 0;  // end of the buffered bytes, or where the end-of-file mark stands
  size_t at_ = 0;
  bool ended_ = false;  // at the end of the data, or at the mark
};

}  // namespace tarvo

// A forward-only byte stream of a text file that ends at the end-of-file mark (0x1A).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tarvo {

class ByteSource {
 public:
  static constexpr size_t kBufferSize = 65536;
  // fill(buffer, size) returns how many bytes it put there, 0 at the end of the data;
  // seek(offset) makes the next fill start at that offset of the data.
  using Fill = std::function<size_t(char*, size_t)>;
  using Seek = std::function<void(uint64_t)>;
  explicit ByteSource(Fill fill, Seek seek = {}, size_t buffer_size = kBufferSize);
  static ByteSource of_text(std::string data, size_t buffer_size = kBufferSize);

  int peek();  // next byte, or -1 at the end of the data or an end-of-file mark
  int get();
  bool at_end() { return peek() < 0; }
  // The bytes buffered from the reading position on (up to any end-of-file mark);
  // empty only at the end of the data.
  std::string_view buffered();
  // The bytes buffered from the reading position on, never reading more: what a view
  // taken from buffered() still holds.
  std::string_view held() const {
    return buffer_ ? std::string_view(buffer_.get() + at_, limit_ - at_) : std::string_view();
  }
  void skip(size_t count) { at_ += count; }

  // The data begins anew, its buffer kept: a run reads thousands of files one after the
  // other through one source whose fill reads the file open now.
  void restart() {
    base_ = 0;
    limit_ = at_ = 0;
    ended_ = false;
  }

  uint64_t offset() const { return base_ + at_; }  // of the reading position in the data
  size_t buffer_size() const { return size_; }
  // Reads more data behind the buffered bytes, keeping those from the reading position
  // on; false when nothing came (the end of the data, or no room left).
  bool more();
  // Back to an earlier offset: within the buffer when it still holds it, else by seeking.
  void rewind(uint64_t offset);

 private:
  Fill fill_;
  Seek seek_;
  size_t size_;
  // Never cleared: only the bytes up to limit_ are ever looked at.
  std::unique_ptr<char[]> buffer_;
  uint64_t base_ = 0;  // offset in the data of the buffer's first byte
  size_t limit_ = 0;   // end of the buffered bytes, or where the end-of-file mark stands
  size_t at_ = 0;
  bool ended_ = false;  // at the end of the data, or at the mark
};

}  // namespace tarvo

// Byte stream with the end-of-file mark rule: the mark is never consumed and nothing after it is read.
#include "system/byte_source.h"

#include <algorithm>
#include <memory>

namespace tarvo {

ByteSource::ByteSource(Fill fill) : fill_(std::move(fill)) {}

ByteSource ByteSource::of_text(std::string data) {
  auto held = std::make_shared<std::string>(std::move(data));
  auto taken = std::make_shared<size_t>(0);
  return ByteSource([held, taken](char* out, size_t size) {
    size_t n = std::min(size, held->size() - *taken);
    std::copy_n(held->data() + *taken, n, out);
    *taken += n;
    return n;
  });
}

bool ByteSource::refill() {
  if (ended_) return false;
  buffer_.resize(65536);
  size_t n = fill_(buffer_.data(), buffer_.size());
  buffer_.resize(n);
  at_ = 0;
  if (n == 0) ended_ = true;
  return n > 0;
}

int ByteSource::peek() {
  if (at_ >= buffer_.size() && !refill()) return -1;
  unsigned char c = static_cast<unsigned char>(buffer_[at_]);
  return c == 0x1A ? -1 : c;
}

int ByteSource::get() {
  int c = peek();
  if (c >= 0) ++at_;
  return c;
}

}  // namespace tarvo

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
  if (buffer_.empty()) buffer_.resize(65536);
  size_t size = fill_(buffer_.data(), buffer_.size());
  at_ = 0;
  limit_ = std::string_view(buffer_.data(), size).find('\x1a');
  if (limit_ == std::string_view::npos) {
    limit_ = size;
    if (size == 0) ended_ = true;
  } else {
    ended_ = true;  // nothing after the mark is ever read
  }
  return limit_ > 0;
}

int ByteSource::peek() {
  if (at_ >= limit_ && !refill()) return -1;
  return static_cast<unsigned char>(buffer_[at_]);
}

int ByteSource::get() {
  int c = peek();
  if (c >= 0) ++at_;
  return c;
}

std::string_view ByteSource::buffered() {
  if (at_ >= limit_ && !refill()) return {};
  return std::string_view(buffer_.data() + at_, limit_ - at_);
}

}  // namespace tarvo

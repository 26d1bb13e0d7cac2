// Byte stream with the end-of-file mark rule: the mark is never consumed and nothing after it is read.
#include "basic/byte_source.h"

#include <algorithm>
#include <cstring>

namespace tarvo {

// Serves bytes out of one buffer that more() refills through fill_, while base_ + at_ stays the
// offset of the next byte in the data. peek(), get() and buffered() call more() only once at_ has
// reached limit_, and limit_ stops short of a mark. ended_ then blocks further fills until
// rewind() seeks or restart() clears it.
ByteSource::ByteSource(Fill fill, Seek seek, size_t buffer_size)
    : fill_(std::move(fill)), seek_(std::move(seek)), size_(buffer_size) {}

ByteSource ByteSource::of_text(std::string data, size_t buffer_size) {
  auto held = std::make_shared<std::string>(std::move(data));
  auto taken = std::make_shared<size_t>(0);
  return ByteSource(
      [held, taken](char* out, size_t size) {
        size_t n = std::min(size, held->size() - std::min(*taken, held->size()));
        std::copy_n(held->data() + *taken, n, out);
        *taken += n;
        return n;
      },
      [taken](uint64_t offset) { *taken = static_cast<size_t>(offset); }, buffer_size);
}

bool ByteSource::more() {
  if (ended_) return false;
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(size_);
  size_t kept = limit_ - at_;
  if (kept == size_) return false;
  if (at_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + at_, kept);
    // With base_ 1000, at_ 100 and limit_ 150, the 50 unread bytes move to the front and base_
    // becomes 1100, so offset() is unchanged.
    base_ += at_;
    at_ = 0;
  }
  size_t n = fill_(buffer_.get() + kept, size_ - kept);
  const void* mark = std::memchr(buffer_.get() + kept, '\x1a', n);
  if (mark) {
    limit_ = static_cast<size_t>(static_cast<const char*>(mark) - buffer_.get());
    ended_ = true;  // nothing after the mark is ever read
  } else {
    limit_ = kept + n;
    if (n == 0) ended_ = true;
  }
  return limit_ > kept;
}

void ByteSource::rewind(uint64_t offset) {
  if (offset >= base_ && offset <= base_ + limit_) {
    // ended_ stays as it is, because the buffer still ends at the same place.
    at_ = static_cast<size_t>(offset - base_);
    return;
  }
  seek_(offset);
  base_ = offset;
  at_ = limit_ = 0;
  ended_ = false;
}

int ByteSource::peek() {
  if (at_ >= limit_ && !more()) return -1;
  // Unsigned, so the byte 0xFF comes back as 255 and not as the -1 of the end.
  return static_cast<unsigned char>(buffer_[at_]);
}

int ByteSource::get() {
  int c = peek();
  if (c >= 0) ++at_;
  return c;
}

std::string_view ByteSource::buffered() {
  if (at_ >= limit_ && !more()) return {};
  return std::string_view(buffer_.get() + at_, limit_ - at_);
}

}  // namespace tarvo

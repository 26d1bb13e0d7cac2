// Reading the lines of a part or correction file from a stream, one at a time.
//
// Files come from radio links and mail systems: lines end in LF, CR LF or CR, and a line
// may be of any length. Only the first `keep` characters of a line are kept, so a reader
// needs one line's worth of memory whatever it is fed.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace sevenplus {

class LineReader {
 public:
  // Characters kept of one line: more than any line of the format holds.
  static constexpr std::size_t kKeep = 256;

  // Opens `path`; ok() is false when it cannot be read.
  explicit LineReader(const std::string& path);
  // Reads from `bytes` (`size` bytes, not copied; they must outlive the reader).
  LineReader(const char* bytes, std::size_t size);

  bool ok() const { return file_ != nullptr || mem_ != nullptr; }
  // The next line without its line end; false at the end of the input. `cut` tells that
  // the line was longer than kKeep and only its beginning is in `line`.
  bool next(std::string& line, bool& cut);

 private:
  int get() {
    if (pos_ == size_ && !refill()) return -1;
    return static_cast<unsigned char>(mem_[pos_++]);
  }
  bool refill();

  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::string buffer_;          // a window of the file
  const char* mem_ = nullptr;   // the bytes at hand: the window, or the caller's
  std::size_t size_ = 0, pos_ = 0;
};

}  // namespace sevenplus

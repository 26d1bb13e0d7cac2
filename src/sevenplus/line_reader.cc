// Line reading for 7PLUS input: LF, CR LF and CR line ends, lines of any length.
#include "sevenplus/line_reader.h"

#include <sys/stat.h>

namespace sevenplus {

// Splits a file or a block of memory into lines through one window, mem_ between pos_ and size_,
// which refill replaces from the file once it is used up; memory input has nothing to refill from
// and ends there.
LineReader::LineReader(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  file_.reset(std::fopen(path.c_str(), "rb"));
  if (file_) mem_ = "";
}

LineReader::LineReader(const char* bytes, std::size_t size) : mem_(bytes ? bytes : ""), size_(size) {}

bool LineReader::refill() {
  if (!file_) return false;
  buffer_.resize(1 << 16);
  size_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
  mem_ = buffer_.data();
  pos_ = 0;
  return size_ > 0;
}

bool LineReader::next(std::string& line, bool& cut) {
  line.clear();
  cut = false;
  if (!ok()) return false;
  int c = get();
  if (c < 0) return false;
  while (c >= 0 && c != '\n' && c != '\r') {
    if (line.size() < kKeep)
      line.push_back(static_cast<char>(c));
    else
      cut = true;
    c = get();
  }
  if (c == '\r') {
    // A CR may be the last byte of the window; without this refill, an LF opening the next one
    // would read as an extra empty line.
    if (pos_ == size_) refill();
    if (pos_ < size_ && mem_[pos_] == '\n') ++pos_;
  }
  return true;
}

}  // namespace sevenplus

// Line reading for 7PLUS input: LF, CR LF and CR line ends, lines of any length.
#include "sevenplus/line_reader.h"

#include <sys/stat.h>

namespace sevenplus {

LineReader::LineReader(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  file_.reset(std::fopen(path.c_str(), "rb"));
}

LineReader::LineReader(const char* bytes, std::size_t size) : mem_(bytes ? bytes : ""), size_(size) {}

int LineReader::get() {
  if (pushed_ >= 0) {
    int c = pushed_;
    pushed_ = -1;
    return c;
  }
  if (file_) return std::getc(file_.get());
  if (pos_ < size_) return static_cast<unsigned char>(mem_[pos_++]);
  return EOF;
}

void LineReader::unget(int c) { pushed_ = c; }

bool LineReader::next(std::string& line, bool& cut) {
  line.clear();
  cut = false;
  if (!ok()) return false;
  int c = get();
  if (c == EOF) return false;
  while (c != EOF && c != '\n' && c != '\r') {
    if (line.size() < kKeep)
      line.push_back(static_cast<char>(c));
    else
      cut = true;
    c = get();
  }
  if (c == '\r') {
    int after = get();
    if (after != '\n' && after != EOF) unget(after);
  }
  return true;
}

}  // namespace sevenplus

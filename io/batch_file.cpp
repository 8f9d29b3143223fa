/*
 * Cuts a file into numbered lines while holding only its unread part. Next asks NextRaw for raw
 * lines until one has content; NextRaw takes them from buffer_ at pos_ and reads another 16 KiB
 * when no newline is buffered.
 */
#include "io/batch_file.h"

#include <string_view>

#include "io/lines.h"

namespace ormelo {

bool BatchReader::NextRaw(std::string& line) {
  for (;;) {
    const size_t newline = buffer_.find('\n', pos_);
    const size_t end = newline != std::string::npos ? newline : buffer_.size();
    // An unfinished line is measured too, before more is read for it.
    if (end - pos_ > kMaxBatchLineBytes) {
      throw InputError(file_.name() + ":" + std::to_string(number_ + 1) +
                       ": line longer than 64 KiB");
    }
    if (newline != std::string::npos) {
      line.assign(buffer_, pos_, newline - pos_);
      pos_ = newline + 1;
      return true;
    }
    if (atEnd_) {
      if (pos_ == buffer_.size()) return false;
      line.assign(buffer_, pos_, std::string::npos);
      pos_ = buffer_.size();
      return true;
    }
    buffer_.erase(0, pos_);
    pos_ = 0;
    char chunk[16384];
    const size_t got = file_.Read(chunk, sizeof chunk);
    if (got == 0) atEnd_ = true;
    buffer_.append(chunk, got);
  }
}

bool BatchReader::Next(BatchLine& line) {
  while (NextRaw(line.text)) {
    line.number = ++number_;
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    // number_ counts skipped lines as well, so this touches the file's very first line only.
    if (number_ == 1) line.text.erase(0, line.text.size() - WithoutByteOrderMark(line.text).size());
    const size_t first = line.text.find_first_not_of(" \t");
    if (first == std::string::npos || line.text[first] == '#') continue;
    return true;
  }
  return false;
}

}  // namespace ormelo

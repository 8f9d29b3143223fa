/*
 * Cuts text into lines and lines into words without copying: what comes back are views into the
 * caller's text, which must outlive them.
 */
#include "io/lines.h"

namespace ormelo {

std::string_view WithoutByteOrderMark(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

bool CommentedLines::Next(std::string_view& line) {
  if (start_ >= content_.size()) return false;
  size_t end = content_.find('\n', start_);
  if (end == std::string_view::npos) end = content_.size();
  line = content_.substr(start_, end - start_);
  // After a last line without '\n' this is one past the size, which the >= test above still takes
  // as the end.
  start_ = end + 1;
  ++number_;
  if (const size_t hash = line.find('#'); hash != std::string_view::npos)
    line = line.substr(0, hash);
  return true;
}

std::vector<std::string_view> SplitBlanks(std::string_view line, std::string_view blanks) {
  std::vector<std::string_view> tokens;
  size_t start = line.find_first_not_of(blanks);
  while (start != std::string_view::npos) {
    const size_t end = line.find_first_of(blanks, start);
    // A word that ends the line has end == npos, which as a length takes all the rest.
    tokens.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    start = end == std::string_view::npos ? end : line.find_first_not_of(blanks, end);
  }
  return tokens;
}

}  // namespace ormelo

#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace ormelo {

// text without the UTF-8 byte-order mark that Windows editors put first.
std::string_view WithoutByteOrderMark(std::string_view text);

// The lines of a text read whole, each without its '\n' and with '#' to
// the end of the line cut off. A last '\n' does not start another line; a
// byte-order mark before the first is skipped.
class CommentedLines {
 public:
  explicit CommentedLines(std::string_view content) : content_(WithoutByteOrderMark(content)) {}
  // False after the last line.
  bool Next(std::string_view& line);
  // 1-based number of the line Next gave last.
  size_t number() const { return number_; }

 private:
  std::string_view content_;
  size_t start_ = 0;
  size_t number_ = 0;
};

// The words of a line, split on runs of any of the characters in blanks.
std::vector<std::string_view> SplitBlanks(std::string_view line, std::string_view blanks);

}  // namespace ormelo

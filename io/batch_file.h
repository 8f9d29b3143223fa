#pragma once

#include <cstddef>
#include <string>

#include "io/input_file.h"

namespace ormelo {

// A machine is 16 short fields; a line far longer than that is not a batch
// file's line, and the cap keeps an endless device from filling memory.
inline constexpr size_t kMaxBatchLineBytes = 64 * 1024;

struct BatchLine {
  size_t number = 0;  // 1-based, counting every line of the file
  std::string text;   // without its line end
};

// The machines of a batch file, one 16-cell list a line, read as they come
// so that the file may be as long as it likes. Blank lines and lines whose
// first non-blank character is '#' are skipped.
class BatchReader {
 public:
  explicit BatchReader(InputFile& file) : file_(file) {}
  // False at the end of the file. Throws InputError on a read error or a
  // line longer than kMaxBatchLineBytes.
  bool Next(BatchLine& line);

 private:
  bool NextRaw(std::string& line);

  InputFile& file_;
  std::string buffer_;
  size_t pos_ = 0;
  bool atEnd_ = false;
  size_t number_ = 0;
};

}  // namespace ormelo

#pragma once

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace ormelo {

// A file that cannot be opened or read, or whose content is not what it
// should be. what() is one printable ASCII line.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file, or standard input for "-", read as bytes. Read errors are errors,
// not an early end: a closed or unreadable standard input must not pass for
// an empty one.
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // "<stdin>" for standard input, else the path; printable, for messages.
  const std::string& name() const { return name_; }
  // Up to size bytes; 0 at the end.
  size_t Read(char* buffer, size_t size);

 private:
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  std::string name_;
};

// The whole content, refused once it grows past maxBytes: the message then
// says "'NAME' is larger than " + what.
std::string ReadAll(InputFile& file, size_t maxBytes, const std::string& what);

}  // namespace ormelo

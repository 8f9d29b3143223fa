/*
 * Reads a named file, or standard input for "-", as raw bytes and turns each failure it detects
 * into an InputError with a printable name. ReadAll calls Read until it returns 0 and enforces the
 * caller's size limit. Only a file opened here is closed by the destructor; standard input stays
 * open.
 */
#include "io/input_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "io/printable.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace ormelo {

InputFile::InputFile(const std::string& path) {
  if (path == "-") {
    name_ = "<stdin>";
    file_ = stdin;
#ifdef _WIN32
    // Text mode would end the input at a Ctrl-Z byte.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    return;
  }
  name_ = PrintableWhole(path);
  std::error_code error;
  // On some platforms fopen succeeds on a directory and only the read fails, so it is refused
  // early.
  if (std::filesystem::is_directory(path, error)) {
    throw InputError("cannot read '" + name_ + "': it is a directory");
  }
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) throw InputError("cannot open '" + name_ + "'");
  owned_ = true;
}

InputFile::~InputFile() {
  if (owned_) std::fclose(file_);
}

size_t InputFile::Read(char* buffer, size_t size) {
  // fread need not set errno, and a leftover code would be reported as the cause.
  errno = 0;
  const size_t got = std::fread(buffer, 1, size, file_);
  if (got < size && std::ferror(file_)) {
    const int code = errno;
    std::string message = "cannot read '" + name_ + "'";
    if (code != 0) message += ": " + PrintableWhole(std::strerror(code));
    throw InputError(message);
  }
  return got;
}

std::string ReadAll(InputFile& file, size_t maxBytes, const std::string& what) {
  std::string content;
  char buffer[16384];
  while (const size_t got = file.Read(buffer, sizeof buffer)) {
    content.append(buffer, got);
    if (content.size() > maxBytes) {
      throw InputError("'" + file.name() + "' is larger than " + what);
    }
  }
  return content;
}

}  // namespace ormelo

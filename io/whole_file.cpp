#include "io/whole_file.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "io/printable.h"

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace ormelo {

namespace {

// Writes everything and closes fd; the errno of the first failure, or 0.
int WriteAll(int fd, std::string_view content) {
  int writeErrno = 0;
  for (size_t done = 0; done < content.size() && !writeErrno;) {
    const auto chunk = static_cast<unsigned>(std::min<size_t>(content.size() - done, 1u << 20));
    const auto wrote = write(fd, content.data() + done, chunk);
    if (wrote <= 0) {
      writeErrno = wrote < 0 ? errno : EIO;
    } else {
      done += static_cast<size_t>(wrote);
    }
  }
  if (close(fd) != 0 && !writeErrno) writeErrno = errno;
  return writeErrno;
}

}  // namespace

void WriteWholeFile(const std::string& path, std::string_view content) {
  namespace fs = std::filesystem;
  const std::string shown = Cat({"'", PrintableWhole(path), "'"});
  auto fail = [&](std::string_view why) {
    throw std::runtime_error(Cat({"cannot write ", shown, why.empty() ? "" : ": ", why}));
  };
  std::error_code error;
  const fs::file_status target = fs::status(path, error);
  if (fs::is_directory(target)) fail("it is a folder");
  // A device or a pipe (/dev/null, /dev/stdout) cannot be replaced whole,
  // and renaming over it would put a plain file in its place.
  if (fs::exists(target) && !fs::is_regular_file(target)) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_BINARY);
    if (fd < 0) fail(std::strerror(errno));
    const int writeErrno = WriteAll(fd, content);
    if (writeErrno) fail(std::strerror(writeErrno));
    return;
  }
  // Through a link, the file it names is replaced and the link stays.
  std::string real = path;
  if (fs::is_symlink(fs::symlink_status(path, error)) && fs::is_regular_file(target)) {
    const fs::path resolved = fs::canonical(path, error);
    if (!error) real = resolved.string();
  }
  // O_EXCL: a file that is already there, or a link planted under the
  // temporary name, is never written into. The umask sets the permissions.
  std::random_device random;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
    temp = real + ".tmp" + std::to_string(random() % 1000000u);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) fail(std::strerror(errno));
  if (const int writeErrno = WriteAll(fd, content)) {
    fs::remove(temp, error);
    fail(std::strerror(writeErrno));
  }
  fs::rename(temp, real, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    fail(PrintableWhole(error.message()));
  }
}

}  // namespace ormelo

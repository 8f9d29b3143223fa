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
#include <functional>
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

namespace {

// The file a chain of links ends at, whether or not it exists: writing
// through a link writes that file and keeps the link.
std::filesystem::path LinkTarget(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  fs::path real = path;
  std::error_code error;
  for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(real, error)); ++hop) {
    const fs::path next = fs::read_symlink(real, error);
    if (error) break;
    real = next.is_absolute() ? next : real.parent_path() / next;
  }
  return real;
}

// Into the file as it stands, for what cannot be replaced: a device, a
// pipe, or a file in a folder that takes no new files.
void WriteInPlace(const std::string& path, std::string_view content,
                  const std::function<void(std::string_view)>& fail) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_BINARY);
  if (fd < 0) fail(std::strerror(errno));
  if (const int writeErrno = WriteAll(fd, content)) fail(std::strerror(writeErrno));
}

}  // namespace

void WriteWholeFile(const std::string& path, std::string_view content) {
  namespace fs = std::filesystem;
  const std::string shown = Cat({"'", PrintableWhole(path), "'"});
  const std::function<void(std::string_view)> fail = [&](std::string_view why) {
    throw std::runtime_error(Cat({"cannot write ", shown, why.empty() ? "" : ": ", why}));
  };
  std::error_code error;
  const fs::file_status target = fs::status(path, error);
  if (fs::is_directory(target)) fail("it is a folder");
  // A device or a pipe (/dev/null, /dev/stdout) cannot be replaced whole,
  // and renaming over it would put a plain file in its place.
  if (fs::exists(target) && !fs::is_regular_file(target)) {
    WriteInPlace(path, content, fail);
    return;
  }
  const std::string real = LinkTarget(path).string();
  const bool replacing = fs::exists(target);
  if (replacing) {
    // A file the user may not write is not replaced either: the rename
    // would get past its permissions.
    const int probe = open(real.c_str(), O_WRONLY | O_BINARY);
    if (probe < 0) fail(std::strerror(errno));
    close(probe);
  }
  // O_EXCL: a file that is already there, or a link planted under the
  // temporary name, is never written into. A new file's permissions are the
  // umask's, a replaced one keeps its own.
  std::random_device random;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
    temp = real + ".tmp" + std::to_string(random() % 1000000u);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int openErrno = errno;
    if (replacing && (openErrno == EACCES || openErrno == EPERM || openErrno == EROFS)) {
      WriteInPlace(real, content, fail);
      return;
    }
    fail(std::strerror(openErrno));
  }
  auto removeTemp = [&] {
    std::error_code ignored;
    fs::remove(temp, ignored);
  };
  if (const int writeErrno = WriteAll(fd, content)) {
    removeTemp();
    fail(std::strerror(writeErrno));
  }
  if (replacing) {
    fs::permissions(temp, target.permissions(), error);
    if (error) {
      removeTemp();
      fail(PrintableWhole(error.message()));
    }
  }
  fs::rename(temp, real, error);
  if (error) {
    removeTemp();
    fail(PrintableWhole(error.message()));
  }
}

}  // namespace ormelo

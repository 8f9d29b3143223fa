/*
 * Asks the operating system which file a path or an open descriptor refers to and returns two
 * numbers that can be compared. On Windows both lookups end in IdentityOfHandle; elsewhere stat
 * and fstat fill the same fields. A failed lookup gives nullopt.
 */
#include "io/file_identity.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <filesystem>
#else
#include <sys/stat.h>
#endif

namespace ormelo {

#ifdef _WIN32

namespace {

std::optional<FileIdentity> IdentityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  // The disk test turns away consoles and pipes before their information is asked for.
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle, &info)) {
    return std::nullopt;
  }
  // Widened before the shift, as a 32-bit value cannot be shifted by 32: halves 1 and 2 give
  // 0x100000002.
  return FileIdentity{info.dwVolumeSerialNumber,
                      (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  // FILE_FLAG_BACKUP_SEMANTICS opens folders too; no access is asked for.
  const HANDLE handle = CreateFileW(std::filesystem::path(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
  return IdentityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

#else

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
  struct stat info;
  // stat, unlike lstat, follows links, so a link and its target compare equal.
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

#endif

}  // namespace ormelo

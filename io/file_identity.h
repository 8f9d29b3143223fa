#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ormelo {

// What makes two names, links or open descriptors one file: its device and
// inode (on Windows its volume and file index).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file path names, through links; nullopt when there is none.
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

// The file open as descriptor fd (0, 1, 2: the standard streams); nullopt
// when fd is closed or its file cannot be told apart (a Windows console).
std::optional<FileIdentity> IdentityOfDescriptor(int fd);

}  // namespace ormelo

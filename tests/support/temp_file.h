#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ormelo::test {

// A file of its own under the system's temporary directory, removed with
// the object. Every process keeps its files in one fresh directory, so that
// tests running side by side never meet.
class TempFile {
 public:
  explicit TempFile(std::string_view content = {});
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string name() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// That fresh directory itself.
const std::filesystem::path& TempDirectory();

// The whole file; "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace ormelo::test

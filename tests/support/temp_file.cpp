/*
 * Gives the process one private temporary directory, made at first use and removed with its
 * contents at normal exit, and creates numbered files in it. A TempFile writes its content while
 * being built and deletes the file when destroyed; failing to set up the directory or the file
 * aborts the program.
 */
#include "tests/support/temp_file.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace ormelo::test {
namespace {

class ProcessDirectory {
 public:
  ProcessDirectory() {
    std::random_device entropy;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      // Two draws of the generator fill a 64-bit tag, so a retry after a taken name tries another
      // one.
      const unsigned long long tag = (static_cast<unsigned long long>(entropy()) << 32) ^ entropy();
      path_ = base / ("ormelo-test-" + std::to_string(tag));
      std::error_code error;
      // create_directory is false when the name is taken: the claim is atomic.
      if (std::filesystem::create_directory(path_, error)) return;
    }
    std::abort();
  }
  ~ProcessDirectory() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

const std::filesystem::path& TempDirectory() {
  static const ProcessDirectory directory;
  return directory.path();
}

TempFile::TempFile(std::string_view content) {
  // Atomic, so that threads making files at the same time get different numbers.
  static std::atomic<unsigned> counter{0};
  path_ = TempDirectory() / ("file" + std::to_string(counter++));
  std::ofstream file(path_, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!file) std::abort();
}

TempFile::~TempFile() {
  std::error_code error;
  std::filesystem::remove(path_, error);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace ormelo::test

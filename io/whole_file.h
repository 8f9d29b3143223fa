#pragma once

#include <string>
#include <string_view>

namespace ormelo {

// Writes the whole content or leaves path as it was: a temporary file in
// the same folder is renamed over it. Throws std::runtime_error with a
// one-line message.
void WriteWholeFile(const std::string& path, std::string_view content);

}  // namespace ormelo

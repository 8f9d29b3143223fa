#pragma once

#include <string>
#include <string_view>

namespace ormelo {

// Writes the whole content or leaves path as it was: a temporary file in
// the same folder, given the old file's permission bits, is renamed over
// it. A file the user may not write is refused; a device, a pipe, or a
// file in a folder that takes no new files is written in place. Through a
// link the file it names is written, created if the link dangles. Throws
// std::runtime_error with a one-line message.
void WriteWholeFile(const std::string& path, std::string_view content);

}  // namespace ormelo

/*
 * Makes message text from raw bytes and from joined pieces; a single loop does the escaping, and
 * PrintableWhole runs it with a limit that no text can reach.
 */
#include "io/printable.h"

#include <cstdio>

namespace ormelo {

std::string Printable(std::string_view text, size_t limit) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    char piece[8];
    if (ch >= 0x20 && ch < 0x7F) {
      piece[0] = static_cast<char>(ch);
      piece[1] = '\0';
    } else {
      std::snprintf(piece, sizeof piece, "\\x%02X", ch);
    }
    const std::string_view add(piece);
    // An escape is never split: it goes in whole or not at all.
    if (out.size() + add.size() > limit) {
      // The dots are not counted in limit, so a cut text can be up to limit + 3 characters long,
      // 63 for a limit of 60.
      out += "...";
      break;
    }
    out += add;
  }
  return out;
}

std::string PrintableWhole(std::string_view text) { return Printable(text, std::string::npos); }

std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out += part;
  return out;
}

}  // namespace ormelo

#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ormelo {

// How much of an outside text an error message quotes.
inline constexpr size_t kQuoteLimit = 60;

// Keeps an error message one printable ASCII line whatever the input held:
// any other byte becomes \xHH. Past `limit` characters the rest is dropped
// and "..." ends the text, so a megabyte of junk still gives a short line.
std::string Printable(std::string_view text, size_t limit = kQuoteLimit);

// The same without the cut, for names the user typed (file names) and for
// the program's own messages.
std::string PrintableWhole(std::string_view text);

// Joins without "literal" + std::string temporaries, which GCC 12 flags
// with a false -Wrestrict warning.
std::string Cat(std::initializer_list<std::string_view> parts);

}  // namespace ormelo

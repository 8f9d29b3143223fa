#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ormelo {

// Index 1 is u' and 5 is u: the input's order is the reverse of the state
// variables' (v + 1 plain, v + 5 complemented).
inline constexpr std::array<std::string_view, 9> kLiteralTexts = {"",  "u'",  "x1",  "x2", "x3",
                                                                  "u", "x1'", "x2'", "x3'"};

// "D1 = ", "D2 = ", "D3 = " for v = 1..3: what every equation text starts with.
std::string_view EquationPrefix(int32_t v);

std::string_view StateLetter(int32_t state);
std::string BitwordBinary(int32_t mask, int32_t width);
std::string BitwordLetters(int32_t mask);
std::string ConstraintLabel(int32_t code);

// The trace's cost estimate of an equation text; not the stored cost.
int32_t EquationCost(std::string_view text);

}  // namespace ormelo

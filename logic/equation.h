#pragma once

// The equation notation, "D1 = ux1' + x3": products of literals joined by
// " + ", a literal a variable's name followed by "'" when primed, "0" and "1"
// for the constants. This is the one reader of it, for the catalogue's
// stored texts and for tests; everything else carries covers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/cube.h"

namespace ormelo {

// The variables of a machine's functions, in point order: u for one input,
// else u1..uk, then x1..xK.
std::vector<std::string> VariableNames(int32_t inputs, int32_t bits);

// The cover a sum-of-products text writes over the given names ("" is the
// empty sum, 0). nullopt for a text that is not one: a name not in the
// list, a variable twice in one product, stray blanks or signs.
std::optional<Cover> ParseSumOfProducts(std::string_view sum,
                                        const std::vector<std::string>& names);

}  // namespace ormelo

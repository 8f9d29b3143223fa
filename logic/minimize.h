#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "logic/cover.h"

namespace ormelo {

// Functions of (u, x1, x2, x3) as 16-bit truth tables: bit p stands for the
// point p = 8u + 4x1 + 2x2 + x3.

// An exact minimum sum of products of a function with don't-cares: fewest
// products, then fewest literals; ties are broken the same way every time.
// The text of MinimumCover({on, ~dontCare}, CoverOrder::FewestProducts).
// Products are written input literal first, then x1, x2, x3, joined by
// " + "; a constant function is "1" or "0".
std::string MinimumSumOfProducts(uint16_t on, uint16_t dontCare);

// The truth table of a sum-of-products text in that notation ("" is the
// empty sum, 0); nullopt for a text that is not one.
std::optional<uint16_t> SumOfProductsTruthTable(std::string_view sum);

// What a sum-of-products text costs: "1" is one product of no literal,
// "0" and "" none. nullopt for a text that is not one.
using SopSize = SopCost;
std::optional<SopSize> SumOfProductsSize(std::string_view sum);

}  // namespace ormelo

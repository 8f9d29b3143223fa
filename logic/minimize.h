#pragma once

// Exact minimum sums of products of the four variables of a one-input
// machine with three code bits: u, x1, x2, x3.

#include <cstdint>
#include <string>

#include "logic/cube.h"

namespace ormelo {

// An incompletely specified function of (u, x1, x2, x3) as 16-bit masks:
// bit p stands for the point p = FunctionPoint(u, code, 3).
struct Function4 {
  uint16_t on = 0;  // where it is 1; bits outside care are ignored
  uint16_t care = 0xFFFF;
};

// Which exact minimum a cover is. Over four variables the two orders choose
// the same cover for every function (checked over all of them), but each
// caller names the order it relies on.
enum class CoverOrder {
  FewestProducts,  // fewest products, then fewest literals (the stored equations' mend)
  FewestLiterals,  // fewest literals, then fewest products (the optimum)
};

// The exact minimum sum of products of f in the given order, over the four
// variables; the same function always gives the same cover. Its products
// come in a fixed order (u before x1 before x2 before x3, each plain, then
// primed, then absent), and among equally cheap minimum covers the first in
// that order is chosen.
Cover MinimumCover(Function4 f, CoverOrder order);

// The cost of MinimumCover(f, CoverOrder::FewestLiterals) without building
// it: mostly table look-ups (about 300 KB of tables, built on first use in a
// few milliseconds).
SopCost MinimumCost(Function4 f);

// Whether the cover over the four variables is f at every point f cares for.
bool Implements(const Cover& cover, Function4 f);

// The text of MinimumCover({on, ~dontCare}, CoverOrder::FewestProducts)
// over u, x1, x2, x3: what the catalogue stores in place of a wrong text.
std::string MinimumSumOfProducts(uint16_t on, uint16_t dontCare);

}  // namespace ormelo

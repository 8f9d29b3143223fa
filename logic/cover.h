#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "logic/cube.h"

namespace ormelo {

// Functions of (u, x1, x2, x3) as 16-bit masks: bit p stands for the point
// p = 8u + 4x1 + 2x2 + x3.

// An incompletely specified function: its value matters only inside care.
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

// A sum of products. Products are numbered 0..80: each of u, x1, x2, x3
// plain (0), primed (1) or absent (2), index 27*k(u) + 9*k(x1) + 3*k(x2) +
// k(x3). That index is the fixed product order: covers list their products
// ascending, and among equally cheap minimum covers the one whose product list
// is lexicographically smallest is chosen.
struct Cover4 {
  std::vector<uint8_t> products;  // ascending; {} is the constant 0, {80} the constant 1

  // As PLA tools count: the constant 1 is one product of no literal, the
  // constant 0 no product at all.
  SopCost Cost() const;
  uint16_t Points() const;
  // Input literal first, then x1, x2, x3; products joined by " + "; "0", "1".
  std::string Text() const;
};

// The exact minimum sum of products of f in the given order; the same
// function always gives the same cover.
Cover4 MinimumCover(Function4 f, CoverOrder order);

// The cost of MinimumCover(f, CoverOrder::FewestLiterals) without building
// it: mostly table look-ups (about 300 KB of tables, built on first use in a
// few milliseconds).
SopCost MinimumCost(Function4 f);

}  // namespace ormelo

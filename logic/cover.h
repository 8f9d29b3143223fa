#pragma once

// Inside logic/: the four-variable cover the minimiser and the cost tables
// work on; everything outside sees a Cover.

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "logic/minimize.h"

namespace ormelo {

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
Cover4 MinimumCover4(Function4 f, CoverOrder order);

}  // namespace ormelo

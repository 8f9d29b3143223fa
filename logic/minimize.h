#pragma once

// Exact minimum sums of products of the four variables of a one-input
// machine with three code bits: u, x1, x2, x3.

#include <cstdint>
#include <optional>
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

struct CostTables4;  // the look-up tables behind MinimumCost

// MinimumCost for callers that cost a great many functions in a row, as one
// number, literals << 8 | products: sums of up to 31 such costs compare as
// their SopCosts would.
class PackedCosts {
 public:
  PackedCosts();  // builds the tables on first use

  uint32_t operator()(Function4 f) const {
    if (f.care == 0xFFFF) return complete_[f.on];
    return Incomplete(f);
  }

  // Tables indexed by a function's points with the codes no state uses left
  // out: bit u * w + r of an index is the point of u and the r-th kept
  // code, w codes kept in each half of u. The optimum lays its functions
  // out this way, so a look-up needs no renaming and no squeezing.
  enum class Shape : uint8_t {
    Full,      // every code kept: the index is the on-set
    Unused7,   // code 7 unused in both halves
    Unused76,  // codes 7 and 6 (one bit apart)
    Unused71,  // codes 7 and 1 (two)
    Unused70,  // codes 7 and 0 (three)
  };
  static constexpr uint8_t KeptCodes(Shape shape) {
    constexpr uint8_t kKept[] = {0xFF, 0x7F, 0x3F, 0x7D, 0x7E};
    return kKept[static_cast<int>(shape)];
  }
  // The shape whose unused codes are exactly those outside `used` (a mask
  // of codes), if one is.
  static std::optional<Shape> ShapeOf(uint8_t used);

  // By index: the cost, and the cheaper of it and its complement on the
  // same points. Index bits past 2 w must be 0.
  struct Table {
    const uint16_t* plain = nullptr;
    const uint16_t* either = nullptr;
  };
  // The table of a shape, with index bit `free` a don't-care as well (-1:
  // none). Full frees bit 7 or 15 (code 7 in one half of u), Unused7 the
  // codes 6, 1 and 0 of either half, the other shapes any bit; nullopt for
  // any other.
  std::optional<Table> TableFor(Shape shape, int free = -1) const;

  // The least cost of table's function `on` (bits of open clear) over every
  // completion of the index bits in `open`.
  static uint32_t Least(const uint16_t* table, unsigned on, unsigned open) {
    uint32_t best = table[on];
    for (unsigned s = open; s != 0; s = (s - 1) & open) {
      const uint32_t c = table[on | s];
      best = c < best ? c : best;
    }
    return best;
  }

  // The cost of a function of three variables, by its eight points: the
  // cared ones and, of those, the ones it is 1 at (others ignored), as one
  // index: care << 8 | on.
  uint32_t Three(unsigned index) const { return three_[index]; }

  static constexpr uint32_t Pack(SopCost c) {
    return static_cast<uint32_t>(c.literals) << 8 | static_cast<uint32_t>(c.products);
  }
  static constexpr SopCost Unpack(uint32_t packed) {
    return SopCost{static_cast<int32_t>(packed >> 8), static_cast<int32_t>(packed & 0xFF)};
  }

 private:
  uint32_t Incomplete(Function4 f) const;

  const CostTables4* tables_ = nullptr;
  const uint16_t* complete_ = nullptr;  // by on-set, packed the same way
  const uint16_t* three_ = nullptr;     // functions of three code bits: Three's
};

// Whether the cover over the four variables is f at every point f cares for.
bool Implements(const Cover& cover, Function4 f);

// The text of MinimumCover({on, ~dontCare}, CoverOrder::FewestProducts)
// over u, x1, x2, x3: what the catalogue stores in place of a wrong text.
std::string MinimumSumOfProducts(uint16_t on, uint16_t dontCare);

}  // namespace ormelo

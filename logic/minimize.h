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

  // The costs of functions that share one care set, such as the next-state
  // functions of one encoding: what the look-up needs is worked out once.
  // Fast where the don't-cares are a few points, or the codes no state uses
  // (in both halves of u) sit where the look-up wants them: the highest at
  // 7, the next highest at 6, 1 or 0.
  class SameCare {
   public:
    uint32_t operator()(uint16_t on) const { return Look(table_, on); }

    // The cheaper of the function and its complement (on the same care set).
    uint32_t EitherWay(uint16_t on) const {
      if (general_ != nullptr)
        return Least(Look(nullptr, on), Look(nullptr, static_cast<uint16_t>(~on)));
      return Look(either_, on);
    }

    // PackedCosts::OneHalf of a function on this care set.
    uint32_t OneHalf(uint16_t on, int b, bool value) const {
      return costs_->OneHalfOf(halfCare_[b][value ? 1 : 0], on, b, value);
    }

    // The costs of three functions on this care set, added up: one walk over
    // the don't-cares for all three.
    uint32_t Sum(const uint16_t on[3]) const { return Sum3(table_, on, false); }
    uint32_t SumEitherWay(const uint16_t on[3]) const { return Sum3(either_, on, true); }

   private:
    friend class PackedCosts;
    static uint16_t Least(uint32_t a, uint32_t b) { return static_cast<uint16_t>(a < b ? a : b); }

    uint32_t Sum3(const uint16_t* table, const uint16_t on[3], bool either) const {
      if (general_ != nullptr) {
        uint32_t sum = 0;
        for (int i = 0; i < 3; ++i) sum += either ? EitherWay(on[i]) : Look(table, on[i]);
        return sum;
      }
      unsigned base[3];
      uint16_t best[3];
      for (int i = 0; i < 3; ++i) {
        base[i] = Index(on[i]);
        best[i] = table[base[i]];
      }
      for (unsigned s = singles_; s != 0; s = (s - 1) & singles_)
        for (int i = 0; i < 3; ++i) best[i] = Least(best[i], table[base[i] | s]);
      return uint32_t{best[0]} + best[1] + best[2];
    }

    unsigned Index(uint16_t on) const {
      const auto g = static_cast<uint16_t>(on & care_);
      return squeeze_ == nullptr
                 ? g
                 : squeeze_[g & 0xFF] | static_cast<unsigned>(squeeze_[g >> 8]) << width_;
    }

    uint32_t Look(const uint16_t* table, uint16_t on) const {
      if (general_ != nullptr) return general_->Incomplete(Function4{on, care_});
      const unsigned base = Index(on);
      uint16_t best = table[base];
      for (unsigned s = singles_; s != 0; s = (s - 1) & singles_)
        best = Least(best, table[base | s]);
      return best;
    }

    uint16_t care_ = 0xFFFF;
    const uint16_t* table_ = nullptr;
    const uint16_t* either_ = nullptr;  // per entry, the cheaper of it and its complement
    const uint8_t* squeeze_ = nullptr;  // none: the table is by the on-set itself
    int width_ = 0;
    unsigned singles_ = 0;                  // the table's don't-care bits
    const PackedCosts* general_ = nullptr;  // none of the above applies
    const PackedCosts* costs_ = nullptr;
    uint16_t halfCare_[3][2] = {};  // per code bit and value, the care set's half, packed
  };

  // For care sets other than every point.
  SameCare WithCare(uint16_t care) const { return Shaped(care); }

  // The same for completely specified functions: one look-up.
  class Complete {
   public:
    uint32_t operator()(uint16_t on) const { return table_[on]; }
    uint32_t EitherWay(uint16_t on) const { return either_[on]; }
    uint32_t OneHalf(uint16_t on, int b, bool value) const {
      return costs_->OneHalfOf(0xFF, on, b, value);
    }
    uint32_t Sum(const uint16_t on[3]) const {
      return uint32_t{table_[on[0]]} + table_[on[1]] + table_[on[2]];
    }
    uint32_t SumEitherWay(const uint16_t on[3]) const {
      return uint32_t{either_[on[0]]} + either_[on[1]] + either_[on[2]];
    }

   private:
    friend class PackedCosts;
    const uint16_t* table_ = nullptr;
    const uint16_t* either_ = nullptr;
    const PackedCosts* costs_ = nullptr;
  };
  Complete WithEveryPoint() const {
    Complete c;
    c.costs_ = this;
    c.table_ = complete_;
    c.either_ = completeEither_;
    return c;
  }

  // The cost of f on the points where code bit b (2: x1, 1: x2, 0: x3) is
  // `value`, as if it cared for no other point: one look-up.
  uint32_t OneHalf(Function4 f, int b, bool value) const {
    return OneHalfOf(Half(f.care, b, value), f.on, b, value);
  }

  static constexpr uint32_t Pack(SopCost c) {
    return static_cast<uint32_t>(c.literals) << 8 | static_cast<uint32_t>(c.products);
  }
  static constexpr SopCost Unpack(uint32_t packed) {
    return SopCost{static_cast<int32_t>(packed >> 8), static_cast<int32_t>(packed & 0xFF)};
  }

 private:
  uint32_t Incomplete(Function4 f) const;
  SameCare Shaped(uint16_t care) const;

  // The points of g where code bit b is `value`, packed into a byte.
  uint16_t Half(uint16_t g, int b, bool value) const {
    const auto shifted = static_cast<uint16_t>(g >> (value ? 1 << b : 0));
    const uint8_t* gather = halves_ + 256 * b;
    return static_cast<uint16_t>(gather[shifted & 0xFF] | gather[shifted >> 8] << 4);
  }
  uint32_t OneHalfOf(uint16_t careHalf, uint16_t on, int b, bool value) const {
    return three_[static_cast<unsigned>(careHalf) << 8 | (Half(on, b, value) & careHalf)];
  }

  const CostTables4* tables_ = nullptr;
  const uint16_t* complete_ = nullptr;        // by on-set, packed the same way
  const uint16_t* completeEither_ = nullptr;  // the cheaper of each and its complement
  const uint16_t* three_ = nullptr;           // functions of three code bits: Three's
  const uint8_t* halves_ = nullptr;  // per code bit, a byte's four points where it is 0, packed
};

// Whether the cover over the four variables is f at every point f cares for.
bool Implements(const Cover& cover, Function4 f);

// The text of MinimumCover({on, ~dontCare}, CoverOrder::FewestProducts)
// over u, x1, x2, x3: what the catalogue stores in place of a wrong text.
std::string MinimumSumOfProducts(uint16_t on, uint16_t dontCare);

}  // namespace ormelo

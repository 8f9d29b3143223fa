#pragma once

// Exact minimum sums of products of small incompletely specified functions
// given as truth tables. The minimum is in the optimum's order: fewest
// literals, then fewest products; a constant costs nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "logic/cube.h"

namespace ormelo {

inline constexpr int32_t kMaxTruthTableVariables = 20;

// A function of `variables` variables (the first the most significant bit
// of a point). Bit p % 64 of word p / 64 stands for point p; with fewer than
// six variables only the low 2^variables bits of the one word are used.
struct TruthTable {
  int32_t variables = 0;
  std::vector<uint64_t> on;    // where it is 1; ignored outside care
  std::vector<uint64_t> care;  // where its value matters

  TruthTable() = default;
  // Every point cared for and 0.
  explicit TruthTable(int32_t variables);

  static size_t Words(int32_t variables) {
    return variables <= 6 ? 1 : size_t{1} << (variables - 6);
  }
  uint64_t Points() const { return uint64_t{1} << variables; }

  void SetOn(uint64_t point);
  void SetOff(uint64_t point);
  void SetDontCare(uint64_t point);
  bool IsOn(uint64_t point) const;   // cared and 1
  bool IsOff(uint64_t point) const;  // cared and 0
};

// Reusable working memory, so that repeated calls allocate nothing once it
// has grown to the largest function seen. One per thread.
class ExactMinimiser {
 public:
  ExactMinimiser();
  ~ExactMinimiser();
  ExactMinimiser(ExactMinimiser&&) noexcept;
  ExactMinimiser& operator=(ExactMinimiser&&) noexcept;

  SopCost MinimumCost(const TruthTable& f);
  // The same, or nothing when it needs more than `budget` work units
  // (prime generation and covering search, a unit about 256 word
  // operations: 10^6 units take roughly 0.1-0.5 s), or when the covering
  // matrix would pass 64 MiB. Dense random functions of nine or more
  // variables can take very long; functions of machines are far easier.
  std::optional<SopCost> MinimumCost(const TruthTable& f, int64_t budget);
  std::optional<Cover> MinimumCover(const TruthTable& f, int64_t budget);
  // Products in ascending Cube order; the same function always gives the
  // same cover.
  Cover MinimumCover(const TruthTable& f);
  // At most MinimumCost(f) and usually much cheaper: the essential primes
  // plus one product for each of a set of on-points no prime covers two
  // of.
  SopCost LowerBound(const TruthTable& f);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The same through a workspace of the calling thread.
SopCost ExactMinimumCost(const TruthTable& f);
Cover ExactMinimumCover(const TruthTable& f);
SopCost ExactLowerBound(const TruthTable& f);

}  // namespace ormelo

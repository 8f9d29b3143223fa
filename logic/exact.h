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
// has grown to the largest function seen. One per thread. Prime generation
// and the covering matrix pass StopPoint (logic/stop.h): under a StopScope
// a call may end in MinimisationStopped.
class ExactMinimiser {
 public:
  ExactMinimiser();
  ~ExactMinimiser();
  ExactMinimiser(ExactMinimiser&&) noexcept;
  ExactMinimiser& operator=(ExactMinimiser&&) noexcept;

  // Without a budget, and without a cap on memory.
  SopCost MinimumCost(const TruthTable& f);
  // The same, or nothing when it needs more than `budget` work units
  // (prime generation and covering search, a unit about 256 word
  // operations: 10^6 units take roughly 0.1-0.5 s), or when the covering
  // matrix would pass 64 MiB. Dense random functions of nine or more
  // variables can take very long; functions of machines are far easier.
  std::optional<SopCost> MinimumCost(const TruthTable& f, int64_t budget);
  std::optional<Cover> MinimumCover(const TruthTable& f, int64_t budget);
  // The same into out, whose room is kept from call to call: false, and out
  // unspecified, past the budget.
  bool MinimumCover(const TruthTable& f, int64_t budget, Cover& out);
  // Products in ascending Cube order; the same function always gives the
  // same cover.
  Cover MinimumCover(const TruthTable& f);
  // At most MinimumCost(f): the primes forced by the reductions plus a
  // dual bound of the rest, with no branching. Much cheaper where the
  // covering is hard; where prime generation dominates (most functions of
  // machines) it costs about as much.
  SopCost LowerBound(const TruthTable& f);
  // Remember the costs of up to `slots` functions of at most 10 variables
  // (about 264 bytes a slot; a new function takes the slot its hash picks).
  // 0, the default, remembers none. Repeated functions then cost a hash
  // and a compare.
  void SetCache(size_t slots);
  // The prime implicants that contain an on-point, in a fixed order;
  // nothing past the budget.
  std::optional<std::vector<Cube>> Primes(const TruthTable& f, int64_t budget);
  // The work units the last Primes call spent.
  int64_t LastWork() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The same through a workspace of the calling thread.
SopCost ExactMinimumCost(const TruthTable& f);
Cover ExactMinimumCover(const TruthTable& f);
SopCost ExactLowerBound(const TruthTable& f);

}  // namespace ormelo

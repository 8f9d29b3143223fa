#pragma once

// Sums of products of functions given as cubes, over up to 64 variables:
// exact minima where they are in reach, heuristic covers (expand,
// irredundant, reduce) beyond, single-output and one shared multi-output
// cover, and checks that a cover implements its function.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "logic/cube.h"
#include "logic/exact.h"

namespace ormelo {

// An incompletely specified function: 1 on `on`, free on `dontCare`, 0
// everywhere else. Where they overlap the point is free.
struct CubeFunction {
  int32_t variables = 0;
  std::vector<Cube> on;
  std::vector<Cube> dontCare;
};

// Exact minimisation goes through truth tables up to this many variables.
inline constexpr int32_t kMaxExactVariables = 20;
// Work units (see ExactMinimiser) that Minimise allows the exact
// minimiser before it falls back. Enough for every function of the 16- and
// 17-variable suite machine kirkman (about 40 ms each); a function that
// runs out spends some 0.1-0.3 s first.
inline constexpr int64_t kDefaultExactBudget = 2000000;

// The exact minimum (fewest literals, then fewest products), or nothing
// when f has more than kMaxExactVariables variables or the work ran past
// the budget.
std::optional<Cover> ExactMinimumCover(const CubeFunction& f, int64_t budget);

// A cover of primes with no redundant product, from expand / irredundant /
// reduce iterated while the cost falls. Deterministic.
Cover HeuristicMinimumCover(const CubeFunction& f);

struct Minimised {
  Cover cover;
  bool exact = false;  // the cover is a proven minimum
};
// The exact minimum when it is found within `budget`, else the heuristic
// cover.
Minimised Minimise(const CubeFunction& f, int64_t budget = kDefaultExactBudget);

// Every on-point covered and no point outside on and don't-care touched:
// on truth tables up to kMaxTableCheckVariables variables, on cubes beyond.
inline constexpr int32_t kMaxTableCheckVariables = 12;
bool Implements(const Cover& cover, const CubeFunction& f);

// A function given by where it is 1 (`on`) and where it is 0 (`off`), free
// everywhere else: the form a machine's function takes under whole codes,
// where the free points are many and the off-set is at hand, so nothing
// needs complementing.
struct OnOffFunction {
  int32_t variables = 0;
  std::vector<Cube> on;
  std::vector<Cube> off;
};

// A quick cover: each on cube not already held grown literal by literal,
// the last variable first, while it meets no off cube; then every cube
// inside another dropped. Deterministic. Once stopped() says so, the on
// cubes not yet grown go in as they are: still a cover, just a larger
// one. steps, when given, grows by the work done (a step is some tens of
// nanoseconds).
Cover ExpandedCover(const OnOffFunction& f, const std::function<bool()>& stopped = {},
                    int64_t* steps = nullptr);

// Every point of on covered and no point of off touched, worked out on
// cubes. Never stops.
bool Implements(const Cover& cover, const OnOffFunction& f);

// Several functions of the same variables.
inline constexpr int32_t kMaxPlaFunctions = 128;
struct MultiFunction {
  int32_t variables = 0;
  std::vector<CubeFunction> functions;  // at most kMaxPlaFunctions, each over `variables`
};

// Which functions a row feeds: bit j of the words for function j.
struct FunctionSet {
  std::array<uint64_t, 2> words{};
  bool Has(int32_t j) const { return ((words[static_cast<size_t>(j >> 6)] >> (j & 63)) & 1) != 0; }
  void Add(int32_t j) { words[static_cast<size_t>(j >> 6)] |= uint64_t{1} << (j & 63); }
  void Remove(int32_t j) { words[static_cast<size_t>(j >> 6)] &= ~(uint64_t{1} << (j & 63)); }
  bool Empty() const { return words[0] == 0 && words[1] == 0; }
  bool Contains(const FunctionSet& o) const {
    return (o.words[0] & ~words[0]) == 0 && (o.words[1] & ~words[1]) == 0;
  }
  friend auto operator<=>(const FunctionSet&, const FunctionSet&) = default;
};

// A row of a shared cover: a product and the functions it is summed into.
struct PlaRow {
  Cube input;
  FunctionSet outputs;
  friend auto operator<=>(const PlaRow&, const PlaRow&) = default;
};

struct PlaCover {
  int32_t variables = 0;
  int32_t functions = 0;
  std::vector<PlaRow> rows;  // their number is the PLA terms figure

  // The products feeding function j, in row order.
  Cover ForFunction(int32_t j) const;
};

// One shared cover of every function with few rows (then few input
// literals): each row a product that implies every function it feeds.
// Deterministic.
// Thorough runs the loop seven ways and keeps the best (some seven times
// the time; fewer rows on many machines): rows expanded in other orders,
// literals raised towards other rows, and the rows to keep chosen
// greedily as well as by a small covering problem. Asked to stop
// (StopPoint) once the first way, Fast's, is done, it returns the best of
// the ways done.
enum class Effort { Fast, Thorough };
PlaCover MinimiseMultiOutput(const MultiFunction& f, Effort effort = Effort::Thorough);

// The exact shared cover: fewest rows, then fewest input literals (each
// row's counted once), through truth tables; nothing beyond
// kMaxExactMultiVariables variables or kMaxExactMultiFunctions functions,
// or past the budget (work units as for ExactMinimiser; with a budget the
// covering matrix is capped at 64 MiB, without one it is not).
inline constexpr int32_t kMaxExactMultiVariables = 16;
inline constexpr int32_t kMaxExactMultiFunctions = 12;
std::optional<PlaCover> ExactMultiOutput(const MultiFunction& f, int64_t budget);
// The same for functions given as truth tables of `variables` variables:
// the same cover as from cubes of the same functions.
std::optional<PlaCover> ExactMultiOutput(const std::vector<TruthTable>& functions,
                                         int32_t variables, int64_t budget);

struct MinimisedPla {
  PlaCover cover;
  bool exact = false;  // the fewest rows (then input literals) possible
};
// The exact shared cover when it is found within `budget`, else
// MinimiseMultiOutput's.
MinimisedPla Minimise(const MultiFunction& f, int64_t budget = kDefaultExactBudget);

// Every function implemented by the rows feeding it (on truth tables up to
// kMaxTableCheckVariables variables).
bool Implements(const PlaCover& cover, const MultiFunction& f);
// The same for functions given as truth tables (one per function, over
// cover.variables variables), point by point.
bool Implements(const PlaCover& cover, const std::vector<TruthTable>& functions);

}  // namespace ormelo

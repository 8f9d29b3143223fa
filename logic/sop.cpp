/*
 * Minimises sums of products and checks covers against the functions they should implement.
 * Minimising tries the exact search first and turns to the heuristic one when that yields nothing;
 * the flag in the result tells which one answered. Checking paints cubes as bits of truth tables
 * and compares them a word at a time, or falls back on cube containment where a single function
 * does not fit a table. Both ways apply the same rule: a cover may hold only on and don't-care
 * points, and must hold each on-point that is not a don't-care.
 */
#include "logic/sop.h"

#include <bit>

#include "logic/cube_algebra.h"
#include "logic/scratch.h"

namespace ormelo {

namespace {

// Sets (or clears) every point of the cube in the words of a truth table.
void Paint(std::vector<uint64_t>& words, int32_t variables, const Cube& cube, bool set) {
  // Bit p of kHigh[b] is set when bit b of p is, so the six lowest variables select points within
  // one word.
  static constexpr uint64_t kHigh[6] = {0xAAAAAAAAAAAAAAAA, 0xCCCCCCCCCCCCCCCC, 0xF0F0F0F0F0F0F0F0,
                                        0xFF00FF00FF00FF00, 0xFFFF0000FFFF0000, 0xFFFFFFFF00000000};
  // One bit per point: 2 variables give (2 << 3) - 1 = 15, four points.
  const uint64_t used = variables >= 6 ? ~uint64_t{0} : (uint64_t{2} << ((1 << variables) - 1)) - 1;
  uint64_t low = used;
  for (int32_t b = 0; b < 6 && b < variables; ++b)
    if (((cube.care >> b) & 1) != 0) low &= ((cube.value >> b) & 1) != 0 ? kHigh[b] : ~kHigh[b];
  // The word count must be a power of two for this to serve as a mask of the variables from 6 up.
  const uint64_t indexBits = words.size() - 1;
  const uint64_t highCare = (cube.care >> 6) & indexBits;
  const uint64_t highValue = (cube.value >> 6) & indexBits;
  const uint64_t free = indexBits & ~highCare;
  uint64_t sub = 0;
  do {
    uint64_t& w = words[highValue | sub];
    w = set ? (w | low) : (w & ~low);
    // Steps through the subsets of free in rising order and wraps to 0 after the last: free = 101
    // gives 000, 001, 100, 101. With no free bit the body runs once.
    sub = (sub - free) & free;
  } while (sub != 0);
}

// On and don't-care painted over `variables` variables.
TruthTable FunctionTable(const CubeFunction& f, int32_t variables) {
  TruthTable t(variables);
  for (const Cube& c : f.on) Paint(t.on, variables, c, true);
  // Clearing care makes a point listed both as on and as don't-care free.
  for (const Cube& c : f.dontCare) Paint(t.care, variables, c, false);
  return t;
}

// Whether the cube is a product of the variables, so that painting it
// paints exactly its points.
bool Paintable(const Cube& c, uint64_t mask) {
  // A value bit without its care bit would stay set in Paint's word index, so half the words would
  // be missed.
  return (c.care & ~mask) == 0 && (c.value & ~c.care) == 0;
}

// Whether cubes painted in `scratch` implement t: no point outside on and
// free, every cared on-point inside.
bool TableImplements(const std::vector<uint64_t>& scratch, const TruthTable& t) {
  const uint64_t used =
      t.variables >= 6 ? ~uint64_t{0} : (uint64_t{2} << ((1 << t.variables) - 1)) - 1;
  for (size_t i = 0; i < scratch.size(); ++i) {
    // With on = 0011 and care = 0111, upper is 1011: point 3 is free, while point 2 must stay out.
    const uint64_t upper = t.on[i] | ~t.care[i];
    if ((scratch[i] & ~upper & used) != 0) return false;
    if ((t.on[i] & t.care[i] & ~scratch[i] & used) != 0) return false;
  }
  return true;
}

// Both sides are painted; nothing when some cube is not a product of
// f's variables or there are too many variables.
std::optional<bool> ImplementsByTable(const Cover& cover, const CubeFunction& f) {
  // An empty result means undecided, not false; Implements then compares cubes.
  if (f.variables < 0 || f.variables > kMaxTableCheckVariables) return std::nullopt;
  const uint64_t mask = VariableMask(f.variables);
  for (const std::vector<Cube>* list : {&cover.cubes, &f.on, &f.dontCare})
    for (const Cube& c : *list)
      if (!Paintable(c, mask)) return std::nullopt;
  const TruthTable t = FunctionTable(f, f.variables);
  std::vector<uint64_t> scratch(t.on.size(), 0);
  for (const Cube& c : cover.cubes) Paint(scratch, f.variables, c, true);
  return TableImplements(scratch, t);
}

}  // namespace

std::optional<Cover> ExactMinimumCover(const CubeFunction& f, int64_t budget) {
  if (f.variables > kMaxExactVariables) return std::nullopt;
  const TruthTable t = FunctionTable(f, f.variables);
  // The lease lasts until the end of this statement, so concurrent calls work on separate
  // minimisers.
  return detail::Scratch<ExactMinimiser>()->MinimumCover(t, budget);
}

Minimised Minimise(const CubeFunction& f, int64_t budget) {
  if (std::optional<Cover> exact = ExactMinimumCover(f, budget)) return Minimised{*exact, true};
  return Minimised{HeuristicMinimumCover(f), false};
}

MinimisedPla Minimise(const MultiFunction& f, int64_t budget) {
  if (std::optional<PlaCover> exact = ExactMultiOutput(f, budget))
    return MinimisedPla{*exact, true};
  return MinimisedPla{MinimiseMultiOutput(f), false};
}

bool Implements(const Cover& cover, const CubeFunction& f) {
  if (const std::optional<bool> byTable = ImplementsByTable(cover, f)) return *byTable;
  std::vector<Cube> upper = f.on;
  upper.insert(upper.end(), f.dontCare.begin(), f.dontCare.end());
  for (const Cube& c : cover.cubes)
    if (!CoversCube(upper, c)) return false;
  // Don't-cares join this side too, so an on-cube may lie partly outside the cover where its
  // points are free.
  std::vector<Cube> lower = cover.cubes;
  lower.insert(lower.end(), f.dontCare.begin(), f.dontCare.end());
  for (const Cube& c : f.on)
    if (!CoversCube(lower, c)) return false;
  return true;
}

Cover PlaCover::ForFunction(int32_t j) const {
  Cover out;
  out.variables = variables;
  for (const PlaRow& r : rows)
    if (r.outputs.Has(j)) out.cubes.push_back(r.input);
  return out;
}

bool Implements(const PlaCover& cover, const MultiFunction& f) {
  if (cover.functions != static_cast<int32_t>(f.functions.size())) return false;
  for (int32_t j = 0; j < cover.functions; ++j)
    if (!Implements(cover.ForFunction(j), f.functions[static_cast<size_t>(j)])) return false;
  return true;
}

bool Implements(const PlaCover& cover, const std::vector<TruthTable>& functions) {
  const int32_t n = cover.variables;
  if (cover.functions != static_cast<int32_t>(functions.size()) || n < 0 ||
      n > kMaxTruthTableVariables)
    return false;
  const size_t words = TruthTable::Words(n);
  // Paint derives its index mask from the word count, so sizes are checked before any painting.
  for (const TruthTable& t : functions)
    if (t.variables != n || t.on.size() != words || t.care.size() != words) return false;
  const uint64_t mask = VariableMask(n);
  // There is no cube fallback here: one unpaintable row, even one feeding no output, makes the
  // answer false.
  for (const PlaRow& r : cover.rows)
    if (!Paintable(r.input, mask)) return false;
  std::vector<uint64_t> scratch;
  for (int32_t j = 0; j < cover.functions; ++j) {
    scratch.assign(words, 0);
    for (const PlaRow& r : cover.rows)
      if (r.outputs.Has(j)) Paint(scratch, n, r.input, true);
    if (!TableImplements(scratch, functions[static_cast<size_t>(j)])) return false;
  }
  return true;
}

}  // namespace ormelo

#include "logic/sop.h"

#include <bit>

#include "logic/cube_algebra.h"

namespace ormelo {

namespace {

// Sets (or clears) every point of the cube in the words of a truth table.
void Paint(std::vector<uint64_t>& words, int32_t variables, const Cube& cube, bool set) {
  static constexpr uint64_t kHigh[6] = {0xAAAAAAAAAAAAAAAA, 0xCCCCCCCCCCCCCCCC, 0xF0F0F0F0F0F0F0F0,
                                        0xFF00FF00FF00FF00, 0xFFFF0000FFFF0000, 0xFFFFFFFF00000000};
  const uint64_t used = variables >= 6 ? ~uint64_t{0} : (uint64_t{2} << ((1 << variables) - 1)) - 1;
  uint64_t low = used;
  for (int32_t b = 0; b < 6 && b < variables; ++b)
    if (((cube.care >> b) & 1) != 0) low &= ((cube.value >> b) & 1) != 0 ? kHigh[b] : ~kHigh[b];
  const uint64_t indexBits = words.size() - 1;
  const uint64_t highCare = (cube.care >> 6) & indexBits;
  const uint64_t highValue = (cube.value >> 6) & indexBits;
  const uint64_t free = indexBits & ~highCare;
  uint64_t sub = 0;
  do {
    uint64_t& w = words[highValue | sub];
    w = set ? (w | low) : (w & ~low);
    sub = (sub - free) & free;
  } while (sub != 0);
}

}  // namespace

std::optional<Cover> ExactMinimumCover(const CubeFunction& f, int64_t budget) {
  if (f.variables > kMaxExactVariables) return std::nullopt;
  TruthTable t(f.variables);
  for (const Cube& c : f.on) Paint(t.on, f.variables, c, true);
  for (const Cube& c : f.dontCare) Paint(t.care, f.variables, c, false);
  thread_local ExactMinimiser minimiser;
  return minimiser.MinimumCover(t, budget);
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
  std::vector<Cube> upper = f.on;
  upper.insert(upper.end(), f.dontCare.begin(), f.dontCare.end());
  for (const Cube& c : cover.cubes)
    if (!CoversCube(upper, c)) return false;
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

}  // namespace ormelo

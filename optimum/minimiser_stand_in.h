#pragma once

// TEMPORARY: a small exact and heuristic minimiser for the encoding search
// until the general minimisers land in logic/. Same conventions as
// logic/cube.h: point bit n - 1 is the first variable.

#include <cstdint>
#include <vector>

#include "logic/cube.h"
#include "logic/exact.h"

namespace ormelo::standin {

inline constexpr int32_t kMaxTableVariables = 16;

using TruthTable = ormelo::TruthTable;

inline size_t TableWords(int32_t variables) { return TruthTable::Words(variables); }

// Fewest literals, then fewest products; a constant counts nothing.
SopCost ExactMinimumCost(const TruthTable& f);
Cover ExactMinimumCover(const TruthTable& f);

// A cover of the on cubes that touches no off cube, by expanding each on
// cube against the off set and dropping contained ones.
Cover HeuristicCover(int32_t variables, const std::vector<Cube>& on, const std::vector<Cube>& off);

// Whether the cover holds every point of the on cubes and none of the off
// cubes, worked out on cubes.
bool CoverImplements(const Cover& cover, const std::vector<Cube>& on, const std::vector<Cube>& off);

}  // namespace ormelo::standin

#pragma once

// TEMPORARY: a small exact and heuristic minimiser for the encoding search
// until the general minimisers land in logic/. Same conventions as
// logic/cube.h: point bit n - 1 is the first variable.

#include <cstdint>
#include <vector>

#include "logic/cube.h"

namespace ormelo::standin {

inline constexpr int32_t kMaxTableVariables = 16;

// An incompletely specified function as a truth table: bit p of word p / 64
// stands for point p. Bits of on outside care are clear.
struct TruthTable {
  int32_t variables = 0;
  std::vector<uint64_t> on;
  std::vector<uint64_t> care;
};

inline size_t TableWords(int32_t variables) {
  return variables <= 6 ? 1 : size_t{1} << (variables - 6);
}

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

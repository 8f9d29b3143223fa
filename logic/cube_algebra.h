#pragma once

// Operations on lists of cubes over up to 64 variables, without truth
// tables: what the minimisers and the checks need beyond a handful of
// variables. A list of cubes stands for their union.

#include <cstdint>
#include <optional>
#include <vector>

#include "logic/cube.h"

namespace ormelo {

// Bits 0..variables-1.
inline uint64_t VariableMask(int32_t variables) {
  return variables >= 64 ? ~uint64_t{0} : (uint64_t{1} << variables) - 1;
}

inline std::optional<Cube> Intersect(const Cube& a, const Cube& b) {
  if (!a.Overlaps(b)) return std::nullopt;
  return Cube{a.value | b.value, a.care | b.care};
}

// The smallest cube containing both.
inline Cube Supercube(const Cube& a, const Cube& b) {
  const uint64_t care = a.care & b.care & ~(a.value ^ b.value);
  return Cube{a.value & care, care};
}

// Whether the cubes together cover every point.
bool IsTautology(const std::vector<Cube>& cubes);

// Whether every point of `cube` is in `cubes`.
bool CoversCube(const std::vector<Cube>& cubes, const Cube& cube);

// The points of `variables` variables in none of the cubes, as cubes.
std::vector<Cube> Complement(const std::vector<Cube>& cubes, int32_t variables);

// The smallest cube containing every point of `within` that is in none of
// `cubes`; nothing when there is no such point.
std::optional<Cube> SupercubeOfRest(const std::vector<Cube>& cubes, const Cube& within);

}  // namespace ormelo

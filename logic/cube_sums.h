#pragma once

// Sums of cubes built up gate by gate, as a netlist's cones are read over
// their leaves: AND and OR that keep the sums small, and give up past a size
// rather than run on. A list of cubes stands for their union.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "logic/cube.h"

namespace ormelo {

// Without cubes inside others, and with pairs that differ in one literal
// alone merged; the same union.
void SimplifySum(std::vector<Cube>& cubes);

// nullopt when the result has more than `limit` cubes or the pairs to try
// would be far more.
std::optional<std::vector<Cube>> SumAnd(const std::vector<Cube>& a, const std::vector<Cube>& b,
                                        size_t limit);
std::optional<std::vector<Cube>> SumOr(const std::vector<Cube>& a, const std::vector<Cube>& b,
                                       size_t limit);

// The points of `a` in none of `b`, over `variables` variables.
std::optional<std::vector<Cube>> SumMinus(const std::vector<Cube>& a, const std::vector<Cube>& b,
                                          int32_t variables, size_t limit);

// Whether the two sums cover the same points.
bool SameSum(const std::vector<Cube>& a, const std::vector<Cube>& b);

}  // namespace ormelo

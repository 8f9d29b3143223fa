/*
 * Costs, tests, compares and prints covers by walking their cubes and reading the care and value
 * words bit by bit.
 */
#include "logic/cube.h"

#include <algorithm>
#include <bit>

namespace ormelo {

int32_t Cube::Literals() const { return std::popcount(care); }

SopCost Cover::Cost() const {
  if (IsOne()) return SopCost{0, 1};
  SopCost cost;
  for (const Cube& c : cubes) {
    cost.literals += c.Literals();
    ++cost.products;
  }
  return cost;
}

bool Cover::Contains(uint64_t point) const {
  for (const Cube& c : cubes)
    if (c.Contains(point)) return true;
  return false;
}

int32_t DistinctProducts(const std::vector<Cover>& a, const std::vector<Cover>& b) {
  std::vector<Cube> all;
  for (const std::vector<Cover>* covers : {&a, &b})
    for (const Cover& cover : *covers)
      all.insert(all.end(), cover.cubes.begin(), cover.cubes.end());
  // std::unique drops only adjacent repeats, so equal cubes must first stand together; a product
  // used by several covers then counts once.
  std::sort(all.begin(), all.end());
  return static_cast<int32_t>(std::unique(all.begin(), all.end()) - all.begin());
}

std::string CubeString(const Cube& cube, int32_t variables) {
  std::string out;
  for (int32_t v = 0; v < variables; ++v) {
    // With three variables v = 0 tests bit 2, so value 4 and care 6 print as "10-".
    const uint64_t bit = uint64_t{1} << (variables - 1 - v);
    out += (cube.care & bit) == 0 ? '-' : (cube.value & bit) != 0 ? '1' : '0';
  }
  return out;
}

std::string CoverText(const Cover& cover, const std::vector<std::string>& names) {
  if (cover.cubes.empty()) return "0";
  std::string out;
  for (const Cube& c : cover.cubes) {
    // A product of no literal makes the sum 1, so the text gathered before it is dropped.
    if (c.care == 0) return "1";
    if (!out.empty()) out += " + ";
    for (int32_t v = 0; v < cover.variables; ++v) {
      const uint64_t bit = uint64_t{1} << (cover.variables - 1 - v);
      if ((c.care & bit) == 0) continue;
      out += names[static_cast<size_t>(v)];
      if ((c.value & bit) == 0) out += '\'';
    }
  }
  return out;
}

}  // namespace ormelo

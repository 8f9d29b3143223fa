/*
 * Turns the products of the four-variable minimiser into general cubes, checks a cover against a
 * function point by point, and gives a minimum as text.
 */
#include "logic/minimize.h"

#include "logic/cover.h"
#include "logic/products.h"

namespace ormelo {

Cover MinimumCover(Function4 f, CoverOrder order) {
  const Cover4 small = MinimumCover4(f, order);
  Cover cover;
  cover.variables = 4;
  for (const uint8_t q : small.products) {
    Cube cube;
    for (int v = 0; v < 4; ++v) {
      const int kind = products::Kind(q, v);
      if (kind == 2) continue;
      // Variable 0 is the highest bit of a point: kinds 0, 2, 1, 2 give care 1010 and value 1000
      // in binary.
      const uint64_t bit = uint64_t{1} << (3 - v);
      cube.care |= bit;
      if (kind == 0) cube.value |= bit;
    }
    cover.cubes.push_back(cube);
  }
  return cover;
}

bool Implements(const Cover& cover, Function4 f) {
  for (uint32_t p = 0; p < 16; ++p) {
    if (((f.care >> p) & 1u) == 0) continue;
    if (cover.Contains(p) != (((f.on >> p) & 1u) != 0)) return false;
  }
  return true;
}

std::string MinimumSumOfProducts(uint16_t on, uint16_t dontCare) {
  // The complement is computed as an int, so it is cut back to 16 bits.
  return MinimumCover4(Function4{on, static_cast<uint16_t>(~dontCare)}, CoverOrder::FewestProducts)
      .Text();
}

}  // namespace ormelo

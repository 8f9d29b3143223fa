#pragma once

// Sums of products over any variables, as every layer carries them: the
// minimisers produce them, the optimum and the solutions hold them, and text
// is made only where a cover is printed.
//
// A point over n variables is read left to right, the first variable the
// most significant bit (bit n - 1). For a machine the variables are its
// inputs then its code bits, so a point is (input << K) | code.

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

namespace ormelo {

// What a sum of products costs. The order is literals first, then products:
// the order the optimum ranks encodings by.
struct SopCost {
  int32_t literals = 0;
  int32_t products = 0;
  friend constexpr auto operator<=>(const SopCost&, const SopCost&) = default;
  constexpr SopCost& operator+=(const SopCost& o) {
    literals += o.literals;
    products += o.products;
    return *this;
  }
  friend constexpr SopCost operator+(SopCost a, const SopCost& b) { return a += b; }
};

inline constexpr int32_t kMaxCubeVariables = 64;

// A product: the variables whose bit of care is set appear, plain where
// their bit of value is set, primed where it is clear.
struct Cube {
  uint64_t value = 0;  // no bits outside care
  uint64_t care = 0;

  bool Contains(uint64_t point) const { return (point & care) == value; }
  bool Contains(const Cube& o) const {
    return (o.care & care) == care && (o.value & care) == value;
  }
  bool Overlaps(const Cube& o) const { return ((value ^ o.value) & care & o.care) == 0; }
  int32_t Literals() const;
  friend auto operator<=>(const Cube&, const Cube&) = default;
};

// A sum of products over `variables` variables, its products in the order
// they are written. No products is the constant 0; one product with no
// literal is the constant 1.
struct Cover {
  int32_t variables = 0;
  std::vector<Cube> cubes;

  bool IsZero() const { return cubes.empty(); }
  bool IsOne() const { return cubes.size() == 1 && cubes[0].care == 0; }
  // As PLA tools count: the constant 1 is one product of no literal, the
  // constant 0 no product at all.
  SopCost Cost() const;
  bool Contains(uint64_t point) const;
  friend bool operator==(const Cover&, const Cover&) = default;
};

// The distinct products of all the covers: the rows of one multi-output
// cover that shares them.
int32_t DistinctProducts(const std::vector<Cover>& a, const std::vector<Cover>& b);

// The product in the PLA convention: one of '0', '1', '-' per variable, the
// first variable leftmost.
std::string CubeString(const Cube& cube, int32_t variables);

// Written over the given names, one per variable: literals in variable
// order, a primed one followed by "'", products joined by " + "; "0" and "1"
// for the constants.
std::string CoverText(const Cover& cover, const std::vector<std::string>& names);

}  // namespace ormelo

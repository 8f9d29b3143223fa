#pragma once

// Inside logic/: the exact cover search behind MinimumCover and the cost
// tables.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "logic/cover.h"

namespace ormelo {

// Branch and bound over the prime implicants. Every cover of least cost in
// either order consists of primes (a non-prime product could drop a
// literal), so restricting to primes loses no candidate for the tie-break.
class CoverSearch {
 public:
  // onCare: the points that must be covered, none zero; allowed: the points a
  // product may touch.
  CoverSearch(uint16_t onCare, uint16_t allowed, CoverOrder order);

  void Run() { Visit(onCare_, Key{0, 0}); }
  SopCost Cost() const;
  std::vector<uint8_t> Products() const;  // ascending product indices

 private:
  // The cost in the order searched: (products, literals) or (literals, products).
  using Key = std::pair<int, int>;

  Key Step(int literals) const;
  Key LowerBound(uint16_t uncovered) const;
  void Visit(uint16_t uncovered, Key cost);
  void Consider(Key cost);

  uint16_t onCare_;
  CoverOrder order_;
  std::array<uint8_t, 32> primes_{};  // product indices, ascending
  int primeCount_ = 0;
  std::array<uint64_t, 16> pointPrimes_{};  // per on-set point: primes covering it
  std::array<uint8_t, 16> chosen_{};
  int chosenCount_ = 0;
  std::array<uint8_t, 16> best_{};  // prime positions, ascending
  int bestCount_ = -1;
  Key bestCost_{0, 0};
};

}  // namespace ormelo

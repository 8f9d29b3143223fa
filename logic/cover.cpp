/*
 * Finds a cheapest sum of products for a four-variable function with don't-cares, by branch and
 * bound over its primes. The CoverSearch constructor gathers the primes and notes which of them
 * cover each required point; Visit then adds primes point by point, LowerBound cuts off branches
 * that cannot win, and Consider keeps the best cover. Cost and Products read that result, so Run
 * comes first. MinimumCover4 handles the constants itself and wraps the result in a Cover4.
 */
#include "logic/cover.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "logic/cover_search.h"
#include "logic/products.h"

namespace ormelo {

using products::kTable;

CoverSearch::CoverSearch(uint16_t onCare, uint16_t allowed, CoverOrder order)
    : onCare_(onCare), order_(order) {
  for (int q = 0; q < products::kCount; ++q) {
    const uint16_t c = kTable.points[q];
    if ((c & ~allowed) != 0 || (c & onCare) == 0) continue;
    // Dropping one literal at a time is test enough: if dropping several still fitted, dropping
    // one of them would too, as it adds fewer points. A product skipped here loses nothing, since
    // a wider one covers its points.
    bool prime = true;
    for (int v = 0; v < 4 && prime; ++v) {
      const int k = products::Kind(q, v);
      if (k == 2) continue;
      // Kind 2 means the variable is absent, so this moves its digit from k to 2 and leaves the
      // others alone.
      const int wider = q + (2 - k) * products::kWeight[v];
      if ((kTable.points[wider] & ~allowed) == 0) prime = false;
    }
    if (prime) primes_[primeCount_++] = static_cast<uint8_t>(q);
  }
  // A function of four variables has at most 32 primes, so 64 bits hold
  // any set of them.
  for (int i = 0; i < primeCount_; ++i) {
    const uint16_t c = static_cast<uint16_t>(kTable.points[primes_[i]] & onCare);
    for (int p = 0; p < 16; ++p)
      if ((c >> p) & 1u) pointPrimes_[p] |= uint64_t{1} << i;
  }
}

// Keys compare by their first part, then the second. Under FewestProducts two products with six
// literals, {2, 6}, beat three with five, {3, 5}.
CoverSearch::Key CoverSearch::Step(int literals) const {
  return order_ == CoverOrder::FewestProducts ? Key{1, literals} : Key{literals, 1};
}

SopCost CoverSearch::Cost() const {
  return order_ == CoverOrder::FewestProducts ? SopCost{bestCost_.second, bestCost_.first}
                                              : SopCost{bestCost_.first, bestCost_.second};
}

std::vector<uint8_t> CoverSearch::Products() const {
  std::vector<uint8_t> out;
  for (int i = 0; i < bestCount_; ++i) out.push_back(primes_[best_[i]]);
  return out;
}

// No prime covers two of the points picked, so each needs its own product.
CoverSearch::Key CoverSearch::LowerBound(uint16_t uncovered) const {
  Key bound{0, 0};
  while (uncovered != 0) {
    const int p = std::countr_zero(uncovered);
    uint64_t ps = pointPrimes_[p];
    uint16_t reach = 0;
    int fewest = 4;
    while (ps != 0) {
      const int i = std::countr_zero(ps);
      ps &= ps - 1;
      reach = static_cast<uint16_t>(reach | kTable.points[primes_[i]]);
      fewest = std::min(fewest, static_cast<int>(kTable.literals[primes_[i]]));
    }
    const Key step = Step(fewest);
    bound.first += step.first;
    bound.second += step.second;
    // Dropping all that the point's primes reach keeps the next pick from sharing a prime with it.
    // The point itself goes too, so the loop ends.
    uncovered = static_cast<uint16_t>(uncovered & ~reach);
  }
  return bound;
}

void CoverSearch::Visit(uint16_t uncovered, Key cost) {
  if (uncovered == 0) {
    Consider(cost);
    return;
  }
  const Key lb = LowerBound(uncovered);
  // Only a strictly worse bound is cut: a tie must still reach Consider, which chooses between
  // covers of equal cost.
  if (bestCount_ >= 0 && Key{cost.first + lb.first, cost.second + lb.second} > bestCost_) return;
  int point = -1;
  // One more than a 64-bit set can hold, so the first point is always taken.
  int choices = 65;
  for (uint16_t rest = uncovered; rest != 0; rest = static_cast<uint16_t>(rest & (rest - 1))) {
    const int p = std::countr_zero(rest);
    const int n = std::popcount(pointPrimes_[p]);
    if (n < choices) {
      choices = n;
      point = p;
    }
  }
  // A cover must contain one of this point's primes, so trying each misses nothing. The point with
  // the fewest keeps the tree narrow, and a lone prime is forced.
  for (uint64_t ps = pointPrimes_[point]; ps != 0; ps &= ps - 1) {
    const int i = std::countr_zero(ps);
    const int q = primes_[i];
    chosen_[chosenCount_++] = static_cast<uint8_t>(i);
    const Key step = Step(kTable.literals[q]);
    Visit(static_cast<uint16_t>(uncovered & ~kTable.points[q]),
          Key{cost.first + step.first, cost.second + step.second});
    --chosenCount_;
  }
}

void CoverSearch::Consider(Key cost) {
  // Sorts a copy, because Visit still has to undo its picks in order. On equal cost the smaller
  // index list wins, so {1, 4} replaces {2, 3} and the result does not depend on the order of the
  // search.
  std::array<uint8_t, 16> sorted = chosen_;
  std::sort(sorted.begin(), sorted.begin() + chosenCount_);
  if (bestCount_ >= 0) {
    if (cost > bestCost_) return;
    if (cost == bestCost_ &&
        !std::lexicographical_compare(sorted.begin(), sorted.begin() + chosenCount_, best_.begin(),
                                      best_.begin() + bestCount_)) {
      return;
    }
  }
  bestCost_ = cost;
  best_ = sorted;
  bestCount_ = chosenCount_;
}

SopCost Cover4::Cost() const {
  SopCost cost;
  for (const uint8_t q : products) {
    // A product without literals is the constant 1, which makes the others irrelevant.
    if (kTable.literals[q] == 0) return SopCost{0, 1};
    cost.literals += kTable.literals[q];
    cost.products += 1;
  }
  return cost;
}

uint16_t Cover4::Points() const {
  uint16_t points = 0;
  for (const uint8_t q : products) points = static_cast<uint16_t>(points | kTable.points[q]);
  return points;
}

std::string Cover4::Text() const {
  if (products.empty()) return "0";
  std::string out;
  for (const uint8_t q : products) {
    if (kTable.literals[q] == 0) return "1";
    if (!out.empty()) out += " + ";
    for (int v = 0; v < 4; ++v) {
      const int k = products::Kind(q, v);
      if (k != 2) out += products::kLiteral[v][k];
    }
  }
  return out;
}

Cover4 MinimumCover4(Function4 f, CoverOrder order) {
  const uint16_t onCare = static_cast<uint16_t>(f.on & f.care);
  // Don't-cares may be covered but need not be: care 0x00FF and on 0x00F0 give onCare 0x00F0 and
  // allowed 0xFFF0.
  const uint16_t allowed = static_cast<uint16_t>(onCare | ~f.care);
  // Tested before the constant 1, so a function with no cared-for points at all becomes 0.
  if (onCare == 0) return Cover4{};
  if (allowed == 0xFFFF) return Cover4{{static_cast<uint8_t>(products::kOne)}};
  CoverSearch search(onCare, allowed, order);
  search.Run();
  return Cover4{search.Products()};
}

}  // namespace ormelo

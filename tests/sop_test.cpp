#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "logic/cover.h"
#include "logic/exact.h"

namespace {

using ormelo::Cover;
using ormelo::Cube;
using ormelo::SopCost;
using ormelo::TruthTable;

TruthTable RandomTable(int32_t n, double on, double dontCare, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  TruthTable f(n);
  for (uint64_t p = 0; p < f.Points(); ++p) {
    const double x = u(rng);
    if (x < on)
      f.SetOn(p);
    else if (x < on + dontCare)
      f.SetDontCare(p);
  }
  return f;
}

// Every on-point covered, no off-point touched, walking all points.
bool ImplementsByPoints(const Cover& c, const TruthTable& f) {
  for (uint64_t p = 0; p < f.Points(); ++p) {
    const bool covered = c.Contains(p);
    if (f.IsOn(p) && !covered) return false;
    if (f.IsOff(p) && covered) return false;
  }
  return true;
}

// The least-cost cover found by trying, for the first uncovered on-point,
// every product of the function that contains it: no primes, no reductions.
struct BruteForce {
  const TruthTable& f;
  std::vector<std::vector<Cube>> containing;  // per point, cheapest first
  SopCost best{1 << 30, 0};

  explicit BruteForce(const TruthTable& fn) : f(fn), containing(fn.Points()) {
    const int32_t n = f.variables;
    for (uint64_t care = 0; care < (uint64_t{1} << n); ++care)
      for (uint64_t value = care;; value = (value - 1) & care) {
        const Cube c{value, care};
        bool inside = true;
        for (uint64_t p = 0; p < f.Points() && inside; ++p) inside = !(c.Contains(p) && f.IsOff(p));
        if (inside)
          for (uint64_t p = 0; p < f.Points(); ++p)
            if (c.Contains(p) && f.IsOn(p)) containing[p].push_back(c);
        if (value == 0) break;
      }
    for (auto& list : containing)
      std::stable_sort(list.begin(), list.end(),
                       [](const Cube& a, const Cube& b) { return a.Literals() < b.Literals(); });
  }

  void Search(std::vector<Cube>& chosen, SopCost cost) {
    if (cost >= best) return;
    uint64_t first = f.Points();
    for (uint64_t p = 0; p < f.Points() && first == f.Points(); ++p) {
      if (!f.IsOn(p)) continue;
      bool covered = false;
      for (const Cube& c : chosen) covered = covered || c.Contains(p);
      if (!covered) first = p;
    }
    if (first == f.Points()) {
      best = cost;
      if (chosen.size() == 1 && chosen[0].care == 0) best = SopCost{};
      return;
    }
    for (const Cube& c : containing[first]) {
      chosen.push_back(c);
      Search(chosen, cost + SopCost{c.Literals(), 1});
      chosen.pop_back();
    }
  }

  SopCost Minimum() {
    std::vector<Cube> chosen;
    Search(chosen, SopCost{});
    return best.literals == (1 << 30) ? SopCost{} : best;
  }
};

TEST(ExactTruthTable, MatchesTheFourVariableTables) {
  std::mt19937_64 rng(14);
  ormelo::ExactMinimiser m;
  for (int i = 0; i < 20000; ++i) {
    ormelo::Function4 g;
    g.on = static_cast<uint16_t>(rng());
    g.care = static_cast<uint16_t>(rng() | rng());  // about a quarter don't-care
    if (i % 5 == 0) g.care = 0xFFFF;
    TruthTable f(4);
    for (uint64_t p = 0; p < 16; ++p) {
      if (((g.care >> p) & 1) == 0)
        f.SetDontCare(p);
      else if ((g.on >> p) & 1)
        f.SetOn(p);
    }
    const SopCost want = ormelo::MinimumCost(g);
    ASSERT_EQ(m.MinimumCost(f), want) << "on " << g.on << " care " << g.care;
    const Cover c = m.MinimumCover(f);
    ASSERT_EQ(c.Cost(), want);
    ASSERT_TRUE(ImplementsByPoints(c, f));
    ASSERT_LE(m.LowerBound(f), want);
  }
}

TEST(ExactTruthTable, MatchesBruteForceOnFiveAndSixVariables) {
  struct Case {
    int32_t variables;
    double on, dontCare;
    int count;
  };
  const Case cases[] = {{5, 0.3, 0.2, 300}, {5, 0.6, 0.2, 100}, {6, 0.15, 0.2, 60}};
  std::mt19937_64 rng(15);
  for (const Case& k : cases)
    for (int i = 0; i < k.count; ++i) {
      const TruthTable f = RandomTable(k.variables, k.on, k.dontCare, rng);
      const SopCost want = BruteForce(f).Minimum();
      ASSERT_EQ(ormelo::ExactMinimumCost(f), want) << k.variables << " variables, case " << i;
      const Cover c = ormelo::ExactMinimumCover(f);
      ASSERT_EQ(c.Cost(), want);
      ASSERT_TRUE(ImplementsByPoints(c, f));
      ASSERT_LE(ormelo::ExactLowerBound(f), want);
    }
}

TEST(ExactTruthTable, ConstantsAndDeterminism) {
  TruthTable zero(7);
  EXPECT_TRUE(ormelo::ExactMinimumCover(zero).IsZero());
  TruthTable one(7);
  for (uint64_t p = 0; p < one.Points(); ++p) p % 3 == 0 ? one.SetDontCare(p) : one.SetOn(p);
  EXPECT_TRUE(ormelo::ExactMinimumCover(one).IsOne());
  EXPECT_EQ(ormelo::ExactMinimumCost(one), SopCost{});
  TruthTable dc(3);
  for (uint64_t p = 0; p < 8; ++p) dc.SetDontCare(p);
  EXPECT_TRUE(ormelo::ExactMinimumCover(dc).IsZero());

  // Point convention: the first variable is the top bit.
  TruthTable first(3);
  for (uint64_t p = 4; p < 8; ++p) first.SetOn(p);
  const Cover c = ormelo::ExactMinimumCover(first);
  ASSERT_EQ(c.cubes.size(), 1u);
  EXPECT_EQ(c.cubes[0], (Cube{4, 4}));

  std::mt19937_64 rng(16);
  for (int i = 0; i < 20; ++i) {
    const TruthTable f = RandomTable(8, 0.3, 0.3, rng);
    ormelo::ExactMinimiser fresh;
    EXPECT_EQ(fresh.MinimumCover(f), ormelo::ExactMinimumCover(f));
  }
}

TEST(ExactTruthTable, BudgetStopsAHardSearch) {
  std::mt19937_64 rng(18);
  const TruthTable f = RandomTable(10, 0.4, 0.3, rng);
  ormelo::ExactMinimiser m;
  EXPECT_FALSE(m.MinimumCost(f, 50).has_value());
  EXPECT_FALSE(m.MinimumCover(f, 50).has_value());
  const TruthTable easy = RandomTable(6, 0.3, 0.3, rng);
  EXPECT_EQ(m.MinimumCost(easy, 1000000), m.MinimumCost(easy));
}

TEST(ExactTruthTable, CoversImplementLargerFunctions) {
  std::mt19937_64 rng(17);
  for (int32_t n = 7; n <= 12; ++n)
    for (int i = 0; i < 6; ++i) {
      const TruthTable f = RandomTable(n, 0.8 / n, 0.3, rng);
      const Cover c = ormelo::ExactMinimumCover(f);
      ASSERT_TRUE(ImplementsByPoints(c, f)) << n;
      ASSERT_EQ(c.Cost(), ormelo::ExactMinimumCost(f));
      ASSERT_LE(ormelo::ExactLowerBound(f), c.Cost());
    }
}

}  // namespace

/*
 * Checks two-level logic minimisation by comparing its covers and costs with slower answers
 * computed independently, mostly by walking the points of small functions. Random functions come
 * from fixed seeds, either as truth tables or as lists of products, and TableOf turns the second
 * form into the first so that both can be judged point by point. Where a function has too many
 * variables to walk, the cube-based Implements is used instead, and it is itself tested against
 * points on smaller functions. Brute-force searches give the true minimum for single and for
 * shared covers. Other tests compare two ways to the same result, or stop a run through a work
 * budget or a StopScope and check what is left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "logic/cover.h"
#include "logic/cube_algebra.h"
#include "logic/cube_sums.h"
#include "logic/exact.h"
#include "logic/exact_multi.h"
#include "logic/sop.h"
#include "logic/stop.h"
#include "logic/word_primes.h"

namespace {

using ormelo::Cover;
using ormelo::Cube;
using ormelo::CubeFunction;
using ormelo::MultiFunction;
using ormelo::PlaCover;
using ormelo::SopCost;
using ormelo::TruthTable;

// Draws exactly one number per point, so a seed fixes the function. With on 0.3 and dontCare 0.2,
// a draw of 0.25 makes an on-point, 0.45 a don't-care, and 0.7 leaves the point off, the state a
// new table starts in.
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
    // A don't-care point is neither on nor off, so it passes both tests whether or not the cover
    // contains it.
    if (f.IsOn(p) && !covered) return false;
    if (f.IsOff(p) && covered) return false;
  }
  return true;
}

// The least-cost cover found by trying, for the first uncovered on-point,
// every product of the function that contains it: no primes, no reductions.
struct BruteForce {
  // Held by reference: the table has to outlive this object.
  const TruthTable& f;
  // Indexed by point. Only on-points get entries, since only they have to be covered; a product
  // that lies wholly on don't-cares is in no list.
  std::vector<std::vector<Cube>> containing;  // per point, cheapest first
  // The literal count 1 << 30 stands for no cover found yet and is larger than that of a cover of
  // these small functions, so the first complete cover replaces it.
  SopCost best{1 << 30, 0};

  explicit BruteForce(const TruthTable& fn) : f(fn), containing(fn.Points()) {
    const int32_t n = f.variables;
    // Walks every product once: each set of tested variables, and for each set the values within
    // it. Two variables give 1 + 2 + 2 + 4 = 9 products, and n variables give 3 to the power n, so
    // 729 for six.
    for (uint64_t care = 0; care < (uint64_t{1} << n); ++care)
      for (uint64_t value = care;; value = (value - 1) & care) {
        // The step (value - 1) & care visits the subsets of care in falling order: care 0b101
        // gives 0b101, 0b100, 0b001, 0b000.
        const Cube c{value, care};
        bool inside = true;
        // A product may be used only if it contains no off-point; the walk ends at the first one
        // it meets.
        for (uint64_t p = 0; p < f.Points() && inside; ++p) inside = !(c.Contains(p) && f.IsOff(p));
        if (inside)
          for (uint64_t p = 0; p < f.Points(); ++p)
            if (c.Contains(p) && f.IsOn(p)) containing[p].push_back(c);
        // The exit must come after value 0 has been handled. Stepping on from 0 would wrap round
        // to care and the loop would never end.
        if (value == 0) break;
      }
    // Products with few literals are tried first, so a cheap cover is found early and the cost
    // bound in Search cuts more branches. The sort is stable, so products of equal size keep the
    // order in which they were generated.
    for (auto& list : containing)
      std::stable_sort(list.begin(), list.end(),
                       [](const Cube& a, const Cube& b) { return a.Literals() < b.Literals(); });
  }

  // Some chosen product has to contain the first uncovered on-point, so branching over the
  // products that contain it misses no cover. Each level covers at least one more on-point, which
  // bounds the depth, and chosen is back to its old content on return.
  void Search(std::vector<Cube>& chosen, SopCost cost) {
    // Adding products does not make a cover cheaper, so a partial cover that already costs as much
    // as the best can be dropped. Ties are dropped too, so past this line the cost is strictly
    // below best.
    if (cost >= best) return;
    uint64_t first = f.Points();
    // The value f.Points() in first means none found, and the loop runs only while that still
    // holds, so it ends at the lowest uncovered on-point.
    for (uint64_t p = 0; p < f.Points() && first == f.Points(); ++p) {
      if (!f.IsOn(p)) continue;
      bool covered = false;
      for (const Cube& c : chosen) covered = covered || c.Contains(p);
      if (!covered) first = p;
    }
    if (first == f.Points()) {
      best = cost;
      // A product without literals contains every point. Its cost is set to the value that
      // ConstantsAndDeterminism also expects for the constant 1.
      if (chosen.size() == 1 && chosen[0].care == 0) best = SopCost{0, 1};  // the constant 1
      return;
    }
    for (const Cube& c : containing[first]) {
      chosen.push_back(c);
      Search(chosen, cost + SopCost{c.Literals(), 1});
      chosen.pop_back();
    }
  }

  // A function without on-points has nothing to cover, so the first call of Search already records
  // the empty cost.
  SopCost Minimum() {
    std::vector<Cube> chosen;
    Search(chosen, SopCost{});
    return best.literals == (1 << 30) ? SopCost{} : best;
  }
};

// Uses the separate four-variable routine as the reference for 20000 random functions. One
// minimiser serves them all, so anything it keeps between calls must not change a result.
TEST(ExactTruthTable, MatchesTheFourVariableTables) {
  std::mt19937_64 rng(14);
  ormelo::ExactMinimiser m;
  Cover into;  // reused: the call that keeps its room gives the same cover
  for (int i = 0; i < 20000; ++i) {
    ormelo::Function4 g;
    g.on = static_cast<uint16_t>(rng());
    g.care = static_cast<uint16_t>(rng() | rng());  // about a quarter don't-care
    // Every fifth function has no don't-cares at all, a case the random care mask would hardly
    // ever give.
    if (i % 5 == 0) g.care = 0xFFFF;
    TruthTable f(4);
    for (uint64_t p = 0; p < 16; ++p) {
      // The care bit is looked at first: where it is 0 the point is a don't-care whatever the on
      // bit says. A point with care 1 and on 0 is not set and so stays off.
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
    ASSERT_TRUE(m.MinimumCover(f, INT64_MAX, into));
    ASSERT_EQ(into, c);
    // The lower bound need not be tight; it must only never exceed the true minimum.
    ASSERT_LE(m.LowerBound(f), want);
  }
}

TEST(ExactTruthTable, MatchesBruteForceOnFiveAndSixVariables) {
  struct Case {
    int32_t variables;
    double on, dontCare;
    int count;
  };
  // The fields are variables, share of on-points, share of don't-cares, and number of functions.
  // The brute force branches once per uncovered on-point, so that number sets its run time: about
  // 10 of 32 in the first case, 19 of 32 in the second and 10 of 64 in the third.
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
  // With points 0, 3, 6 and so on as don't-cares and the rest on, there is no off-point, so the
  // single product without literals is the cheapest cover.
  for (uint64_t p = 0; p < one.Points(); ++p) p % 3 == 0 ? one.SetDontCare(p) : one.SetOn(p);
  EXPECT_TRUE(ormelo::ExactMinimumCover(one).IsOne());
  EXPECT_EQ(ormelo::ExactMinimumCost(one), (SopCost{0, 1}));
  TruthTable dc(3);
  // With nothing to cover the empty cover is cheapest, so the result must be the constant 0 and
  // not the constant 1, although both would implement the function.
  for (uint64_t p = 0; p < 8; ++p) dc.SetDontCare(p);
  EXPECT_TRUE(ormelo::ExactMinimumCover(dc).IsZero());

  // Point convention: the first variable is the top bit.
  TruthTable first(3);
  for (uint64_t p = 4; p < 8; ++p) first.SetOn(p);
  const Cover c = ormelo::ExactMinimumCover(first);
  ASSERT_EQ(c.cubes.size(), 1u);
  // Care 4 tests only bit 2 and value 4 asks for a 1 there; bits 0 and 1 are free, so the product
  // is exactly the points 4 to 7.
  EXPECT_EQ(c.cubes[0], (Cube{4, 4}));

  std::mt19937_64 rng(16);
  for (int i = 0; i < 20; ++i) {
    const TruthTable f = RandomTable(8, 0.3, 0.3, rng);
    ormelo::ExactMinimiser fresh;
    // Compares the covers themselves and not just their costs, so a choice between equally cheap
    // covers must also come out the same from a new minimiser.
    EXPECT_EQ(fresh.MinimumCover(f), ormelo::ExactMinimumCover(f));
  }
}

TEST(ExactTruthTable, CacheGivesTheSameCosts) {
  std::mt19937_64 rng(19);
  std::vector<TruthTable> pool;
  // Ten sizes with six functions each make a pool of 60. Above eight variables on-points are
  // rarer, which keeps the exact searches small.
  for (int32_t n = 2; n <= 11; ++n)
    for (int i = 0; i < 6; ++i) pool.push_back(RandomTable(n, n > 8 ? 0.1 : 0.35, 0.3, rng));
  ormelo::ExactMinimiser plain, cached;
  cached.SetCache(7);  // few slots: collisions and replacements
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < pool.size(); ++i) {
      // 7 and 60 have no common factor, so each round visits every function once, in an order
      // shifted by the round: 0, 7, 14 in round 0 and 1, 8, 15 in round 1. From the second round
      // on, each function has been asked for before, so its cost may come from the cache.
      const TruthTable& f = pool[(i * 7 + static_cast<size_t>(round)) % pool.size()];
      ASSERT_EQ(cached.MinimumCost(f), plain.MinimumCost(f)) << f.variables << " variables";
    }
}

TEST(ExactTruthTable, BudgetStopsAHardSearch) {
  std::mt19937_64 rng(18);
  const TruthTable f = RandomTable(10, 0.4, 0.3, rng);
  ormelo::ExactMinimiser m;
  // A used-up budget is reported as an empty result, or as false by the form that fills a given
  // cover. It is not an exception, unlike a stop.
  EXPECT_FALSE(m.MinimumCost(f, 50).has_value());
  EXPECT_FALSE(m.MinimumCover(f, 50).has_value());
  Cover into;
  EXPECT_FALSE(m.MinimumCover(f, 50, into));
  // Past prime generation, inside the covering search.
  const TruthTable g = RandomTable(9, 0.4, 0.3, rng);
  EXPECT_FALSE(m.MinimumCost(g, 2000).has_value());
  const TruthTable easy = RandomTable(6, 0.3, 0.3, rng);
  // A budget that is large enough must not change the answer, and the same minimiser must still
  // work after giving up several times.
  EXPECT_EQ(m.MinimumCost(easy, 1000000), m.MinimumCost(easy));
}

// Prime generation of a large function asks the caller's stop check, so a
// cover of the result is cut within the time limit; a check that never
// stops changes nothing, and the minimiser works on after a stop.
TEST(ExactTruthTable, StopCheckEndsPrimeGeneration) {
  std::mt19937_64 rng(19);
  const TruthTable big = RandomTable(14, 0.4, 0.3, rng);
  const TruthTable small = RandomTable(7, 0.3, 0.3, rng);
  ormelo::ExactMinimiser m;
  const std::function<bool()> stop = [] { return true; };
  {
    // The block limits the stop check to these two calls. Without it the check would still be in
    // force for the small function below, which is expected to finish.
    ormelo::StopScope scope(stop);
    EXPECT_THROW(m.MinimumCover(big), ormelo::MinimisationStopped);
    // The budget is unlimited here, so only the stop check can end the call.
    EXPECT_THROW(m.Primes(big, INT64_MAX), ormelo::MinimisationStopped);
  }
  // The minimiser has been left twice by an exception at this point; its next answer must still
  // match that of the free function.
  EXPECT_EQ(m.MinimumCost(small), ormelo::ExactMinimumCost(small));
  const std::function<bool()> never = [] { return false; };
  ormelo::StopScope scope(never);
  EXPECT_EQ(m.MinimumCover(small), ormelo::ExactMinimumCover(small));
}

TEST(ExactTruthTable, CoversImplementLargerFunctions) {
  std::mt19937_64 rng(17);
  for (int32_t n = 7; n <= 12; ++n)
    for (int i = 0; i < 6; ++i) {
      // The share of on-points falls as the table grows, but their number still rises: about 15 of
      // 128 points for seven variables and 273 of 4096 for twelve.
      const TruthTable f = RandomTable(n, 0.8 / n, 0.3, rng);
      const Cover c = ormelo::ExactMinimumCover(f);
      ASSERT_TRUE(ImplementsByPoints(c, f)) << n;
      ASSERT_EQ(c.Cost(), ormelo::ExactMinimumCost(f));
      ASSERT_LE(ormelo::ExactLowerBound(f), c.Cost());
    }
}

// The shared cover takes the primes of one-word functions from its own
// walker: every function of three variables and random ones up to six give
// Primes's list, order and work units, with and without enough budget.
TEST(ExactTruthTable, WordPrimesAreThePrimesOfTheMinimiser) {
  ormelo::ExactMinimiser minimiser;
  ormelo::detail::WordPrimes word;
  std::vector<Cube> primes;
  // Compares one function under one budget. An ASSERT inside a lambda returns only from the
  // lambda, so after a mismatch the loops below go on with the next function.
  const auto check = [&](const TruthTable& f, int64_t budget) {
    // One bit per point: 0xFF for three variables. Six variables fill all 64 bits, and shifting a
    // 64-bit 1 by 64 is undefined, so that mask is written out directly.
    const uint64_t used = f.variables >= 6 ? ~uint64_t{0} : (uint64_t{1} << f.Points()) - 1;
    const std::optional<std::vector<Cube>> want = minimiser.Primes(f, budget);
    int64_t work = -1;
    // The first mask holds the points a product may contain, on or don't-care, and the second
    // those that are on. Inverting care also sets the bits above the last point, which is why the
    // result is cut back with used.
    const bool found = word.Find(f.variables, (f.on[0] | ~f.care[0]) & used,
                                 f.on[0] & f.care[0] & used, budget, primes, work);
    ASSERT_EQ(found, want.has_value()) << f.variables << " " << f.on[0] << " " << f.care[0];
    // When both ran out of budget they agree, and there is no list or work count to compare.
    if (!found) return;
    ASSERT_EQ(primes, *want) << f.variables << " " << f.on[0] << " " << f.care[0];
    ASSERT_EQ(work, minimiser.LastWork());
  };
  // 6561 is 3 to the power 8, and each base-3 digit of q sets one point: 0 off, 1 on, 2
  // don't-care. For q = 5 the digits from the lowest are 2 and 1, so point 0 is a don't-care,
  // point 1 is on and the others are off.
  for (uint32_t q = 0; q < 6561; ++q) {
    TruthTable f(3);
    for (uint32_t p = 0, r = q; p < 8; ++p, r /= 3) {
      if (r % 3 == 1) f.SetOn(p);
      if (r % 3 == 2) f.SetDontCare(p);
    }
    check(f, INT64_MAX);
    // Budgets from 0 to 8 are meant to run out at different moments; both sides must then give up
    // on the same functions.
    check(f, q % 9);
  }
  std::mt19937_64 rng(28);
  for (int32_t n = 4; n <= 6; ++n)
    for (int i = 0; i < 3000; ++i) {
      // On-shares from 0.2 to 0.6 and don't-care shares from 0 to 0.3 change with periods 5 and 4,
      // so their 20 combinations all occur within 20 steps.
      const TruthTable f = RandomTable(n, 0.2 + 0.1 * (i % 5), 0.1 * (i % 4), rng);
      check(f, INT64_MAX);
      check(f, static_cast<int64_t>(rng() % 30));
    }
}

// A random product of n variables with about `literals` literals.
Cube RandomCube(int32_t n, int32_t literals, std::mt19937_64& rng) {
  // Starts with no literal and gives each variable one with a chance of literals in n, so the
  // count varies: n = 8 and literals = 5 give five on average. None at all is possible, and the
  // product then contains every point.
  Cube c;
  for (int32_t v = 0; v < n; ++v)
    if (static_cast<int32_t>(rng() % static_cast<uint64_t>(n)) < literals) {
      c.care |= uint64_t{1} << v;
      // A value bit is set only where the care bit is set. Cubes are compared with == in these
      // tests, so a stray value bit would make equal products look different.
      if ((rng() & 1) != 0) c.value |= uint64_t{1} << v;
    }
  return c;
}

// Functions as a machine gives them: a few on-products and don't-care
// products of about half the variables.
CubeFunction RandomCubeFunction(int32_t n, int32_t onCubes, int32_t dcCubes, std::mt19937_64& rng) {
  CubeFunction f;
  f.variables = n;
  // The products are drawn independently, so on and don't-care products may overlap or repeat.
  // TableOf decides what such a shared point counts as.
  for (int32_t i = 0; i < onCubes; ++i) f.on.push_back(RandomCube(n, n / 2 + 1, rng));
  for (int32_t i = 0; i < dcCubes; ++i) f.dontCare.push_back(RandomCube(n, n / 2 + 2, rng));
  return f;
}

// Reads the list as a sum of products at one point; an empty list is the constant 0.
bool InAny(const std::vector<Cube>& cubes, uint64_t p) {
  for (const Cube& c : cubes)
    if (c.Contains(p)) return true;
  return false;
}

TruthTable TableOf(const CubeFunction& f) {
  TruthTable t(f.variables);
  for (uint64_t p = 0; p < t.Points(); ++p) {
    // The don't-care products are asked first, so a point in both lists is a don't-care and need
    // not be covered.
    if (InAny(f.dontCare, p))
      t.SetDontCare(p);
    else if (InAny(f.on, p))
      t.SetOn(p);
  }
  return t;
}

TEST(CubeAlgebra, AgreesWithPoints) {
  std::mt19937_64 rng(21);
  const int32_t n = 8;
  for (int i = 0; i < 400; ++i) {
    std::vector<Cube> f;
    const int32_t size = 1 + static_cast<int32_t>(rng() % 12);
    for (int32_t k = 0; k < size; ++k)
      f.push_back(RandomCube(n, 1 + static_cast<int32_t>(rng() % 4), rng));
    const std::vector<Cube> g = ormelo::Complement(f, n);
    bool all = true;
    for (uint64_t p = 0; p < 256; ++p) {
      all = all && InAny(f, p);
      // Exactly one of the sum and its complement must hold at each point, so this catches
      // overlaps as well as gaps.
      ASSERT_NE(InAny(f, p), InAny(g, p)) << "case " << i << " point " << p;
    }
    ASSERT_EQ(ormelo::IsTautology(f), all);
    const Cube within = RandomCube(n, 2, rng);
    bool inside = true;
    // Ends up true only if no point of within lies outside the sum, which is what CoversCube has
    // to report.
    for (uint64_t p = 0; p < 256; ++p) inside = inside && (!within.Contains(p) || InAny(f, p));
    ASSERT_EQ(ormelo::CoversCube(f, within), inside);
    // The smallest cube around the points of `within` outside f.
    Cube want;
    bool any = false;
    for (uint64_t p = 0; p < 256; ++p) {
      if (!within.Contains(p) || InAny(f, p)) continue;
      const Cube point{p, 0xFF};
      // The first point found starts the result, because a default cube has no literals and
      // already contains everything, so merging into it would never give a smaller cube. Points 0
      // and 1, for example, merge into a cube that leaves bit 0 free.
      want = any ? ormelo::Supercube(want, point) : point;
      any = true;
    }
    const std::optional<Cube> got = ormelo::SupercubeOfRest(f, within);
    ASSERT_EQ(got.has_value(), any);
    if (any) {
      ASSERT_EQ(*got, want);
    }
  }
}

// The sums a netlist's cones are read with: each operation's points, and
// giving up rather than passing a wrong sum when it outgrows its limit.
TEST(CubeSums, AgreeWithPointsOrGiveUp) {
  std::mt19937_64 rng(34);
  const int32_t n = 8;
  auto random_sum = [&] {
    std::vector<Cube> f;
    // Between 0 and 9 products, so empty sums are tried as operands too.
    const int32_t size = static_cast<int32_t>(rng() % 10);
    for (int32_t k = 0; k < size; ++k)
      f.push_back(RandomCube(n, 1 + static_cast<int32_t>(rng() % 5), rng));
    return f;
  };
  int gave_up = 0;
  for (int i = 0; i < 400; ++i) {
    const std::vector<Cube> a = random_sum();
    const std::vector<Cube> b = random_sum();
    // Every fourth case gets a limit of 3, small enough to make some operations give up; with 4096
    // there is ample room.
    const size_t limit = i % 4 == 0 ? 3 : 4096;
    const auto both = ormelo::SumAnd(a, b, limit);
    const auto either = ormelo::SumOr(a, b, limit);
    const auto rest = ormelo::SumMinus(a, b, n, limit);
    std::vector<Cube> simple = a;
    ormelo::SimplifySum(simple);
    for (uint64_t p = 0; p < 256; ++p) {
      const bool in_a = InAny(a, p);
      const bool in_b = InAny(b, p);
      ASSERT_EQ(InAny(simple, p), in_a) << "case " << i << " point " << p;
      if (both) {
        ASSERT_EQ(InAny(*both, p), in_a && in_b) << "case " << i << " point " << p;
      }
      if (either) {
        ASSERT_EQ(InAny(*either, p), in_a || in_b) << "case " << i << " point " << p;
      }
      if (rest) {
        ASSERT_EQ(InAny(*rest, p), in_a && !in_b) << "case " << i << " point " << p;
      }
    }
    for (const auto* r : {&both, &either, &rest}) {
      if (r->has_value()) {
        // A result may be as long as the longer operand even when the limit is lower: with a limit
        // of 3 and operands of 9 and 2 products, up to 9 are accepted.
        ASSERT_LE((*r)->size(), std::max({limit, a.size(), b.size()})) << "case " << i;
      } else {
        ++gave_up;
      }
    }
    ASSERT_TRUE(ormelo::SameSum(a, simple));
    if (rest && both) {
      // Splitting a by b and joining the parts must give a back: what lies outside b together with
      // what lies inside it.
      std::vector<Cube> whole = *rest;
      whole.insert(whole.end(), both->begin(), both->end());
      ASSERT_TRUE(ormelo::SameSum(whole, a)) << "case " << i;
      ASSERT_EQ(ormelo::SameSum(a, b), ormelo::SameSum(b, a));
    }
  }
  EXPECT_GT(gave_up, 0) << "the small limits never cut a sum";
}

TEST(Implements, CatchesMissedAndWrongPoints) {
  CubeFunction f;
  f.variables = 30;
  // Two on-products over 30 variables: bits 0 and 1 both 1, and bit 29 equal to 1.
  f.on = {Cube{0b11, 0b11}, Cube{uint64_t{1} << 29, uint64_t{1} << 29}};
  f.dontCare = {Cube{0b10, 0b11}};
  // Testing bit 1 alone contains the on-product 11 and the don't-care 10 and nothing else in the
  // two low bits, so the wider product is allowed.
  Cover good{30, {Cube{0b10, 0b10}, Cube{uint64_t{1} << 29, uint64_t{1} << 29}}};
  EXPECT_TRUE(ormelo::Implements(good, f));
  Cover missing{30, {Cube{0b10, 0b10}}};
  EXPECT_FALSE(ormelo::Implements(missing, f));
  // Testing bit 0 alone also contains the points with low bits 01. With bit 29 at 0 these are
  // neither on nor don't-care, so the cover must be refused although it misses no on-point.
  Cover touching{30, {Cube{0b1, 0b1}, Cube{uint64_t{1} << 29, uint64_t{1} << 29}}};
  EXPECT_FALSE(ormelo::Implements(touching, f));
}

// By points: every on-point in the cover, no off-point.
bool ImplementsOnOff(const Cover& c, const ormelo::OnOffFunction& f) {
  // Points in neither list are free, which makes off the explicit list here and the don't-cares
  // the rest. The walk takes 2 to the power n steps, so it suits only small functions.
  for (uint64_t p = 0; p < (uint64_t{1} << f.variables); ++p)
    if ((InAny(f.on, p) && !c.Contains(p)) || (InAny(f.off, p) && c.Contains(p))) return false;
  return true;
}

TEST(OnOffFunction, ExpandedCoverImplementsAndTheCheckAgreesWithPoints) {
  std::mt19937_64 rng(25);
  for (int32_t n = 4; n <= 10; ++n)
    for (int i = 0; i < 20; ++i) {
      ormelo::OnOffFunction f;
      f.variables = n;
      for (int k = 0; k < 2 + i % 6; ++k) f.on.push_back(RandomCube(n, n / 2 + 1, rng));
      for (int k = 0; k < 12; ++k) {
        const Cube c = RandomCube(n, n / 2, rng);
        // An off-product that meets an on-product is dropped, since a shared point would have to
        // be both 1 and 0 and no cover could satisfy that. The function may thus end up with fewer
        // than twelve.
        if (!std::any_of(f.on.begin(), f.on.end(), [&](const Cube& o) { return o.Overlaps(c); }))
          f.off.push_back(c);
      }
      int64_t steps = 0;
      const Cover grown = ormelo::ExpandedCover(f, {}, &steps);
      ASSERT_TRUE(ImplementsOnOff(grown, f)) << n << " variables, case " << i;
      ASSERT_TRUE(ormelo::Implements(grown, f));
      // Growing the on-products can merge or drop some but must not add any.
      ASSERT_LE(grown.cubes.size(), f.on.size());
      // Stopped at once, the on cubes go in as they are.
      Cover asGiven{n, f.on};
      // The expected cover is in sorted order without repeats; std::unique removes only
      // neighbours, so the sort has to come first.
      std::sort(asGiven.cubes.begin(), asGiven.cubes.end());
      asGiven.cubes.erase(std::unique(asGiven.cubes.begin(), asGiven.cubes.end()),
                          asGiven.cubes.end());
      ASSERT_EQ(ormelo::ExpandedCover(f, [] { return true; }), asGiven);
      // The check against points on covers that miss or overreach.
      for (int k = 0; k < 4; ++k) {
        // Even rounds remove a random product and odd ones add a random product. Either change may
        // happen to leave a correct cover, so the test asks for agreement with the points and not
        // for a refusal.
        Cover other = grown;
        if (k % 2 == 0 && !other.cubes.empty())
          other.cubes.erase(other.cubes.begin() +
                            static_cast<ptrdiff_t>(rng() % other.cubes.size()));
        else
          other.cubes.push_back(RandomCube(n, n / 2, rng));
        ASSERT_EQ(ormelo::Implements(other, f), ImplementsOnOff(other, f)) << n << ", " << i;
      }
    }
}

TEST(CubeMinimisers, ExactFromCubesMatchesTruthTables) {
  std::mt19937_64 rng(22);
  for (int32_t n = 5; n <= 12; ++n)
    for (int i = 0; i < 8; ++i) {
      const CubeFunction f = RandomCubeFunction(n, 3 + static_cast<int32_t>(rng() % 8), 3, rng);
      const std::optional<Cover> c = ormelo::ExactMinimumCover(f, INT64_MAX);
      ASSERT_TRUE(c.has_value());
      // The function reaches the minimiser once as products and once as a table; the two minima
      // must cost the same.
      ASSERT_EQ(c->Cost(), ormelo::ExactMinimumCost(TableOf(f))) << n << " variables, case " << i;
      ASSERT_TRUE(ormelo::Implements(*c, f));
    }
}

TEST(CubeMinimisers, HeuristicImplementsAndIsNoBetterThanExact) {
  std::mt19937_64 rng(23);
  int exactCount = 0;
  for (int32_t n = 8; n <= 24; n += 2)
    for (int i = 0; i < 10; ++i) {
      const CubeFunction f = RandomCubeFunction(n, 4 + static_cast<int32_t>(rng() % 20), 4, rng);
      const Cover h = ormelo::HeuristicMinimumCover(f);
      ASSERT_TRUE(ormelo::Implements(h, f)) << n << " variables, case " << i;
      // Walking points stops at twelve variables, 4096 points; 24 variables would mean over 16
      // million per function, so there only the cube check is used.
      if (n <= 12) {
        ASSERT_TRUE(ImplementsByPoints(h, TableOf(f)));
      }
      const ormelo::Minimised m = ormelo::Minimise(f);
      ASSERT_TRUE(ormelo::Implements(m.cover, f));
      // The exact flag says which promise holds: a true minimum costs no more than the heuristic
      // cover, and otherwise the result is the heuristic cover itself.
      if (m.exact) {
        ++exactCount;
        ASSERT_LE(m.cover.Cost(), h.Cost()) << n << " variables, case " << i;
      } else {
        ASSERT_EQ(m.cover, h);
      }
      ASSERT_EQ(ormelo::HeuristicMinimumCover(f), h);
    }
  // Over 30 of the 90 functions must be solved exactly, or the comparison above would hardly be
  // exercised.
  EXPECT_GT(exactCount, 30);
  CubeFunction wide = RandomCubeFunction(40, 20, 5, rng);
  const ormelo::Minimised m = ormelo::Minimise(wide);
  EXPECT_FALSE(m.exact);
  EXPECT_TRUE(ormelo::Implements(m.cover, wide));
}

TEST(MultiOutput, SharedCoverImplementsEveryFunction) {
  std::mt19937_64 rng(24);
  for (const int32_t n : {6, 12, 20, 40})
    for (int i = 0; i < 6; ++i) {
      MultiFunction f;
      f.variables = n;
      for (int j = 0; j < 10; ++j)
        f.functions.push_back(RandomCubeFunction(n, 2 + static_cast<int32_t>(rng() % 8), 3, rng));
      // Sharing products is the point: some functions reuse others' products.
      f.functions[3].on.insert(f.functions[3].on.end(), f.functions[1].on.begin(),
                               f.functions[1].on.end());
      const PlaCover c = ormelo::MinimiseMultiOutput(f);
      ASSERT_TRUE(ormelo::Implements(c, f)) << n << " variables, case " << i;
      if (n <= 12) {
        for (size_t j = 0; j < f.functions.size(); ++j)
          ASSERT_TRUE(
              ImplementsByPoints(c.ForFunction(static_cast<int32_t>(j)), TableOf(f.functions[j])));
      }
      EXPECT_EQ(ormelo::MinimiseMultiOutput(f).rows, c.rows);
      const PlaCover fast = ormelo::MinimiseMultiOutput(f, ormelo::Effort::Fast);
      ASSERT_TRUE(ormelo::Implements(fast, f));
      EXPECT_LE(c.rows.size(), fast.rows.size());
      // Adds up the products needed when each function is minimised alone. Putting those covers
      // side by side is already a shared cover, so sharing must not need more rows.
      size_t single = 0;
      for (const CubeFunction& g : f.functions)
        single += ormelo::HeuristicMinimumCover(g).cubes.size();
      EXPECT_LE(c.rows.size(), single);
    }
  // Two copies of a function need the rows of one.
  MultiFunction twice;
  twice.variables = 10;
  twice.functions.push_back(RandomCubeFunction(10, 8, 2, rng));
  twice.functions.push_back(twice.functions[0]);
  const PlaCover c = ormelo::MinimiseMultiOutput(twice);
  EXPECT_TRUE(ormelo::Implements(c, twice));
  // Identical functions can feed from the same rows, so the second copy must add none.
  EXPECT_EQ(c.rows.size(), ormelo::HeuristicMinimumCover(twice.functions[0]).cubes.size());
}

// Functions given point by point, '1', '0' or '-' for point 0 onwards.
MultiFunction FromPoints(int32_t n, const std::vector<std::string>& points) {
  MultiFunction f{n, {}};
  // Testing all n variables makes each listed product a single point.
  const uint64_t all = (uint64_t{1} << n) - 1;
  for (const std::string& t : points) {
    CubeFunction g{n, {}, {}};
    for (uint64_t p = 0; p < t.size(); ++p) {
      // The character index is the point number: a string starting with 1-0 makes point 0 on,
      // point 1 a don't-care and point 2 off. A 0 adds to neither list, which is what makes the
      // point off.
      if (t[p] == '1') g.on.push_back(Cube{p, all});
      if (t[p] == '-') g.dontCare.push_back(Cube{p, all});
    }
    f.functions.push_back(g);
  }
  return f;
}

// Dense functions of few variables leave many rows that others cover in
// part: which of them stay is a covering problem, and a wrong answer
// leaves a point uncovered.
TEST(MultiOutput, RowsChosenAmongPartlyCoveredOnesStillCover) {
  std::mt19937_64 rng(31);
  int32_t atMinimum = 0, cases = 0;
  for (const auto& [n, m] :
       std::vector<std::pair<int32_t, int32_t>>{{4, 3}, {5, 2}, {5, 4}, {6, 3}})
    for (int i = 0; i < 25; ++i) {
      std::vector<std::string> points;
      for (int32_t j = 0; j < m; ++j) {
        std::string t;
        // Four of the ten characters are 1, five are 0 and one is a dash, so about 40 percent of
        // the points are on and 10 percent are don't-cares.
        for (int32_t p = 0; p < (1 << n); ++p) t += "11110-0000"[rng() % 10];
        points.push_back(t);
      }
      const MultiFunction f = FromPoints(n, points);
      const PlaCover fast = ormelo::MinimiseMultiOutput(f, ormelo::Effort::Fast);
      const PlaCover thorough = ormelo::MinimiseMultiOutput(f, ormelo::Effort::Thorough);
      for (const PlaCover* c : {&fast, &thorough})
        for (int32_t j = 0; j < m; ++j)
          ASSERT_TRUE(ImplementsByPoints(c->ForFunction(j), TableOf(f.functions[size_t(j)])))
              << n << " variables, case " << i << ", function " << j;
      ASSERT_LE(thorough.rows.size(), fast.rows.size());
      const std::optional<PlaCover> exact = ormelo::ExactMultiOutput(f, INT64_MAX);
      ASSERT_LE(exact->rows.size(), thorough.rows.size());
      // Counts the functions where Thorough needs no more rows than the exact cover. The bound of
      // 82 below lies between the 74 and 87 named there, so it leaves a little room but fails if
      // only dropping is left.
      atMinimum += exact->rows.size() == thorough.rows.size() ? 1 : 0;
      ++cases;
    }
  // Of these 100, 87 reach the minimum; 74 when connections are only
  // dropped, smallest row first.
  EXPECT_GE(atMinimum, 82) << "of " << cases;
  // Here dropping connections alone (Fast) keeps 9 rows where 8 do.
  const MultiFunction f = FromPoints(4, {"1111100111001011", "101--11-01011001"});
  EXPECT_EQ(ormelo::MinimiseMultiOutput(f, ormelo::Effort::Thorough).rows.size(), 8u);
}

// Thorough asked to stop once its first way (Fast's) is done keeps the best
// of the ways done: a cover, never more rows than Fast's, never fewer than
// the whole run's.
TEST(MultiOutput, ThoroughStoppedLateKeepsTheWaysDone) {
  std::mt19937_64 rng(41);
  MultiFunction f{20, {}};
  for (int j = 0; j < 10; ++j)
    f.functions.push_back(RandomCubeFunction(20, 4 + static_cast<int32_t>(rng() % 8), 3, rng));
  int64_t checks = 0;
  // Counting up from 0 never gives a negative number, so this check counts the questions without
  // ever stopping the run.
  const std::function<bool()> count = [&] { return ++checks < 0; };
  auto run = [&](ormelo::Effort effort) {
    checks = 0;
    ormelo::StopScope scope(count);
    return ormelo::MinimiseMultiOutput(f, effort);
  };
  const PlaCover fast = run(ormelo::Effort::Fast);
  // Has to be saved before the next run, which sets the counter back to 0.
  const int64_t fastChecks = checks;
  const PlaCover whole = run(ormelo::Effort::Thorough);
  const int64_t wholeChecks = checks;
  // A gap of at least 5 makes the loop step, a fifth of it in whole numbers, at least 1. With a
  // smaller gap the step would be 0 and the loop would not end.
  ASSERT_GT(wholeChecks, fastChecks + 4);
  // Stops at several places after Fast's share of the questions. With 100 and 150 questions the
  // step is 10 and the stops come after 102, 112, 122, 132 and 142.
  for (int64_t at = fastChecks + 2; at < wholeChecks; at += (wholeChecks - fastChecks) / 5) {
    int64_t asked = 0;
    const std::function<bool()> stop = [&] { return ++asked > at; };
    // The lambda is called on the spot so that the stop check is gone before the cover is examined
    // below.
    const PlaCover c = [&] {
      ormelo::StopScope scope(stop);
      return ormelo::MinimiseMultiOutput(f, ormelo::Effort::Thorough);
    }();
    ASSERT_TRUE(ormelo::Implements(c, f)) << "stopped after " << at;
    EXPECT_LE(c.rows.size(), fast.rows.size());
    EXPECT_GE(c.rows.size(), whole.rows.size());
  }
  // Stops at the first question, when no way is finished and there is no cover to keep, so the
  // call has to throw.
  const std::function<bool()> early = [] { return true; };
  ormelo::StopScope scope(early);
  EXPECT_THROW(ormelo::MinimiseMultiOutput(f, ormelo::Effort::Thorough),
               ormelo::MinimisationStopped);
}

// Past 64 functions a row's set of functions takes its second word: a
// shared cover must still give each function exactly its own.
TEST(MultiOutput, MoreThanSixtyFourFunctions) {
  std::mt19937_64 rng(64);
  MultiFunction f;
  f.variables = 8;
  for (int j = 0; j < 70; ++j)
    f.functions.push_back(RandomCubeFunction(8, 2 + static_cast<int32_t>(rng() % 5), 2, rng));
  // The last functions share the first ones' products.
  for (size_t j = 64; j < 70; ++j)
    f.functions[j].on.insert(f.functions[j].on.end(), f.functions[j - 64].on.begin(),
                             f.functions[j - 64].on.end());
  for (const auto effort : {ormelo::Effort::Fast, ormelo::Effort::Thorough}) {
    const PlaCover c = ormelo::MinimiseMultiOutput(f, effort);
    // Functions 64 to 69 hold the products of 0 to 5 besides their own, so rows shared across the
    // word border are likely. Checking each function against its own table shows if, say, 64 and 0
    // were mixed up.
    for (size_t j = 0; j < f.functions.size(); ++j)
      ASSERT_TRUE(
          ImplementsByPoints(c.ForFunction(static_cast<int32_t>(j)), TableOf(f.functions[j])))
          << "function " << j;
  }
}

TEST(CubeMinimisers, Constants) {
  CubeFunction zero{16, {}, {Cube{1, 1}}};
  // The on-product takes the points with bit 0 at 1 and the don't-care those with bit 0 at 0. No
  // off-point is left, so the minimum is the constant 1, although the on-product alone has a
  // literal.
  CubeFunction one{16, {Cube{1, 1}}, {Cube{0, 1}}};
  // With no variables there is a single point, and the product without literals contains it.
  CubeFunction none{0, {Cube{}}, {}};
  for (const bool exact : {true, false}) {
    const auto run = [&](const CubeFunction& f) {
      if (!exact) return ormelo::HeuristicMinimumCover(f);
      const std::optional<Cover> c = ormelo::ExactMinimumCover(f, INT64_MAX);
      return c.value_or(Cover{});
    };
    EXPECT_TRUE(run(zero).IsZero());
    EXPECT_TRUE(run(one).IsOne());
    EXPECT_TRUE(run(none).IsOne());
  }
  MultiFunction f{24,
                  {zero, one, RandomCubeFunction(24, 6, 2, *std::make_unique<std::mt19937_64>(5))}};
  const PlaCover c = ormelo::MinimiseMultiOutput(f);
  EXPECT_TRUE(ormelo::Implements(c, f));
  EXPECT_TRUE(c.ForFunction(0).IsZero());
  EXPECT_TRUE(c.ForFunction(1).IsOne());
  EXPECT_TRUE(ormelo::MinimiseMultiOutput(MultiFunction{8, {}}).rows.empty());
}

// Small covers are checked on truth tables, larger ones on cubes: both must
// find a dropped row and a row widened into a zero, as the points do.
TEST(MultiOutput, TablesGiveTheSameCoverAndTheSameVerdicts) {
  std::mt19937_64 rng(27);
  for (const int32_t n : {3, 6, 9, 12, 14})
    for (int i = 0; i < 5; ++i) {
      MultiFunction f{n, {}};
      const int32_t m = 1 + static_cast<int32_t>(rng() % (n < 14 ? 5 : 3));
      for (int32_t j = 0; j < m; ++j)
        f.functions.push_back(RandomCubeFunction(n, 2 + static_cast<int32_t>(rng() % 5), 2, rng));
      std::vector<TruthTable> tables;
      for (const CubeFunction& g : f.functions) tables.push_back(TableOf(g));
      const std::optional<PlaCover> fromCubes = ormelo::ExactMultiOutput(f, INT64_MAX);
      const std::optional<PlaCover> fromTables = ormelo::ExactMultiOutput(tables, n, INT64_MAX);
      ASSERT_TRUE(fromCubes.has_value() && fromTables.has_value());
      ASSERT_EQ(fromTables->rows, fromCubes->rows) << n << " variables, case " << i;
      ASSERT_TRUE(ormelo::Implements(*fromTables, tables));
      for (size_t r = 0; r < fromTables->rows.size(); ++r)
        for (const bool drop : {true, false}) {
          PlaCover wrong = *fromTables;
          // A reference into the copy. Erasing rows moves or destroys what it refers to, so the
          // dropping branch does not use it.
          Cube& row = wrong.rows[r].input;
          if (drop) {
            wrong.rows.erase(wrong.rows.begin() + static_cast<ptrdiff_t>(r));
          } else {
            // A row without literals already contains every point and cannot be widened.
            if (row.care == 0) continue;
            // Isolates the lowest tested variable: care 0b0110 gives 0b0010. Clearing that bit in
            // value and care removes one literal and doubles the points the row contains.
            const uint64_t lowest = row.care & (~row.care + 1);
            row = Cube{row.value & ~lowest, row.care & ~lowest};
          }
          // Walking the points decides whether the changed cover is still right. A widened row may
          // have grown only into don't-cares, so a change need not make it wrong.
          bool byPoints = true;
          for (int32_t j = 0; j < m; ++j)
            byPoints = byPoints &&
                       ImplementsByPoints(wrong.ForFunction(j), tables[static_cast<size_t>(j)]);
          ASSERT_EQ(ormelo::Implements(wrong, tables), byPoints) << n << " " << i << " " << r;
          ASSERT_EQ(ormelo::Implements(wrong, f), byPoints) << n << " " << i << " " << r;
        }
    }
}

// The short cuts (sets of functions skipped, primes walked without the
// variables a product ignores, covering rows grouped by the candidates
// covering them less those of forced candidates) must keep the minimum of
// the plain way. Functions drawing on a common pool of products share rows,
// ignore variables, and some products are forced.
TEST(MultiOutput, ShortCutsKeepThePlainMinimum) {
  using ormelo::detail::ExactPath;
  std::mt19937_64 rng(31);
  const auto cost = [](const PlaCover& c) {
    int32_t literals = 0;
    for (const ormelo::PlaRow& r : c.rows) literals += r.input.Literals();
    // Pairs compare the row count first and the literals second, the same order of aims that
    // BruteForceRows uses.
    return std::make_pair(c.rows.size(), literals);
  };
  for (const int32_t n : {3, 6, 7, 9, 11, 13})
    for (int i = 0; i < 12; ++i) {
      std::vector<Cube> pool;
      // These six products are offered to every function, each taking one with an even chance, so
      // the same product often appears in several functions and rows can be shared.
      for (int k = 0; k < 6; ++k) pool.push_back(RandomCube(n, n / 2, rng));
      const int32_t m = 2 + static_cast<int32_t>(rng() % 5);
      std::vector<TruthTable> tables;
      for (int32_t j = 0; j < m; ++j) {
        CubeFunction g = RandomCubeFunction(n, 1 + static_cast<int32_t>(rng() % 3), 2, rng);
        for (const Cube& c : pool)
          if (rng() % 2 == 0) g.on.push_back(c);
        tables.push_back(TableOf(g));
      }
      const std::optional<PlaCover> grouped =
          ormelo::detail::ExactMultiOutputBy(tables, n, INT64_MAX, ExactPath::kShort);
      const std::optional<PlaCover> every =
          ormelo::detail::ExactMultiOutputBy(tables, n, INT64_MAX, ExactPath::kPlain);
      ASSERT_TRUE(grouped.has_value() && every.has_value());
      ASSERT_TRUE(ormelo::Implements(*grouped, tables)) << n << " variables, case " << i;
      // Only the costs have to match, since a function can have several different minimum covers.
      ASSERT_EQ(cost(*grouped), cost(*every)) << n << " variables, case " << i;
      const std::optional<PlaCover> budgeted = ormelo::ExactMultiOutput(tables, n, 100000000);
      ASSERT_TRUE(budgeted.has_value());
      // A run under a large finite budget must give the very rows of the short way, not just an
      // equally good cover.
      ASSERT_EQ(budgeted->rows, grouped->rows) << n << " variables, case " << i;
    }
}

// The fewest rows, then literals, of a shared cover of two functions of
// three variables: every set of rows of growing size is tried. A row
// feeds every function its product implies (feeding more never hurts).
std::pair<int32_t, int32_t> BruteForceRows(const MultiFunction& f) {
  const TruthTable t0 = TableOf(f.functions[0]), t1 = TableOf(f.functions[1]);
  const TruthTable* tables[2] = {&t0, &t1};
  std::vector<ormelo::PlaRow> rows;
  // Three variables give 27 products. Each becomes a candidate row for the functions in which it
  // contains no off-point.
  for (uint64_t care = 0; care < 8; ++care)
    for (uint64_t value = care;; value = (value - 1) & care) {
      ormelo::PlaRow r{Cube{value, care}, {}};
      for (int32_t j = 0; j < 2; ++j) {
        bool inside = true;
        for (uint64_t p = 0; p < 8; ++p)
          inside = inside && !(r.input.Contains(p) && tables[j]->IsOff(p));
        if (inside) r.outputs.Add(j);
      }
      // A row that can feed neither function is useless and would only enlarge the search.
      if (!r.outputs.Empty()) rows.push_back(r);
      if (value == 0) break;
    }
  std::vector<size_t> pick;
  // Negative until a cover of the current size has been found; 0 cannot mark that, since the
  // constant 1 needs no literals.
  int32_t bestLiterals = -1;
  // Picks left more rows, with indices from from upwards. Rising indices mean each set is tried
  // once and not in every order.
  const std::function<void(size_t, size_t)> tryAll = [&](size_t from, size_t left) {
    if (left == 0) {
      for (int32_t j = 0; j < 2; ++j)
        for (uint64_t p = 0; p < 8; ++p) {
          if (!tables[j]->IsOn(p)) continue;
          bool covered = false;
          for (const size_t k : pick)
            covered = covered || (rows[k].outputs.Has(j) && rows[k].input.Contains(p));
          // One uncovered on-point rules out the whole set.
          if (!covered) return;
        }
      int32_t literals = 0;
      for (const size_t k : pick) literals += rows[k].input.Literals();
      if (bestLiterals < 0 || literals < bestLiterals) bestLiterals = literals;
      return;
    }
    for (size_t k = from; k < rows.size(); ++k) {
      pick.push_back(k);
      tryAll(k + 1, left - 1);
      pick.pop_back();
    }
  };
  // Sizes are tried from 0, so the first that works has the fewest rows, and as all sets of that
  // size are tried the literal count is the least for it. The loop ends because each on-point has
  // at least its own single-point row; with no on-points, size 0 gives {0, 0}.
  for (size_t size = 0;; ++size) {
    tryAll(0, size);
    if (bestLiterals >= 0) return {static_cast<int32_t>(size), bestLiterals};
  }
}

TEST(MultiOutput, ExactSharedCover) {
  std::mt19937_64 rng(26);
  for (int i = 0; i < 60; ++i) {
    MultiFunction f{3, {}};
    for (int j = 0; j < 2; ++j) {
      CubeFunction g{3, {}, {}};
      for (uint64_t p = 0; p < 8; ++p) {
        // Four of ten values make the point on, two make it a don't-care and the other four leave
        // it off.
        const uint64_t x = rng() % 10;
        if (x < 4)
          g.on.push_back(Cube{p, 7});
        else if (x < 6)
          g.dontCare.push_back(Cube{p, 7});
      }
      f.functions.push_back(g);
    }
    const std::optional<PlaCover> c = ormelo::ExactMultiOutput(f, INT64_MAX);
    ASSERT_TRUE(c.has_value());
    ASSERT_TRUE(ormelo::Implements(*c, f));
    int32_t literals = 0;
    for (const ormelo::PlaRow& r : c->rows) literals += r.input.Literals();
    ASSERT_EQ(std::make_pair(static_cast<int32_t>(c->rows.size()), literals), BruteForceRows(f))
        << "case " << i;
  }
  for (const int32_t n : {6, 8, 10})
    for (int i = 0; i < 4; ++i) {
      MultiFunction f{n, {}};
      for (int j = 0; j < 4; ++j)
        f.functions.push_back(RandomCubeFunction(n, 3 + static_cast<int32_t>(rng() % 5), 2, rng));
      const std::optional<PlaCover> c = ormelo::ExactMultiOutput(f, INT64_MAX);
      ASSERT_TRUE(c.has_value());
      ASSERT_TRUE(ormelo::Implements(*c, f));
      // The heuristic shared cover can at best equal the exact one in rows.
      ASSERT_LE(c->rows.size(), ormelo::MinimiseMultiOutput(f).rows.size())
          << n << " variables, case " << i;
      const ormelo::MinimisedPla m = ormelo::Minimise(f, INT64_MAX);
      ASSERT_TRUE(m.exact);
      // With an unlimited budget the combined entry point must take the exact way and return the
      // same rows.
      ASSERT_EQ(m.cover.rows, c->rows);
    }
  // Two functions of 30 variables: under the default budget the result is marked as not exact and
  // has to be the heuristic's rows unchanged.
  MultiFunction wide{30, {RandomCubeFunction(30, 8, 2, rng), RandomCubeFunction(30, 8, 2, rng)}};
  const ormelo::MinimisedPla m = ormelo::Minimise(wide);
  EXPECT_FALSE(m.exact);
  EXPECT_EQ(m.cover.rows, ormelo::MinimiseMultiOutput(wide).rows);
}

}  // namespace

#include "logic/minimize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "logic/equation.h"
#include "logic/exact.h"

namespace {

using ormelo::Function4;
using ormelo::MinimumSumOfProducts;
using ormelo::PackedCosts;

const std::vector<std::string> kNames = {"u", "x1", "x2", "x3"};

// The points of a cover over u, x1, x2, x3.
uint16_t Points(const ormelo::Cover& cover) {
  uint16_t points = 0;
  for (uint32_t p = 0; p < 16; ++p)
    if (cover.Contains(p)) points = static_cast<uint16_t>(points | (1u << p));
  return points;
}

std::optional<uint16_t> PointsOfText(std::string_view text) {
  const std::optional<ormelo::Cover> cover = ormelo::ParseSumOfProducts(text, kNames);
  if (!cover) return std::nullopt;
  return Points(*cover);
}

// Product q of the fixed order as a cube: u, x1, x2, x3 plain (0), primed
// (1) or absent (2), q = 27*k(u) + 9*k(x1) + 3*k(x2) + k(x3).
ormelo::Cube ProductCube(int q) {
  const int kind[4] = {q / 27, q / 9 % 3, q / 3 % 3, q % 3};
  ormelo::Cube cube;
  for (int v = 0; v < 4; ++v) {
    if (kind[v] == 2) continue;
    cube.care |= uint64_t{1} << (3 - v);
    if (kind[v] == 0) cube.value |= uint64_t{1} << (3 - v);
  }
  return cube;
}

// Reference products, built here independently: u, x1, x2, x3 each plain (0),
// primed (1) or absent (2); index 27*k(u) + 9*k(x1) + 3*k(x2) + k(x3) is the
// order the minimizer promises for ties and for writing.
struct Product {
  uint16_t cover = 0;
  int literals = 0;
  std::string text;
};

std::vector<Product> AllProducts() {
  static const char* names[4] = {"u", "x1", "x2", "x3"};
  std::vector<Product> all;
  for (int q = 0; q < 81; ++q) {
    const int kind[4] = {q / 27, q / 9 % 3, q / 3 % 3, q % 3};
    Product pr;
    for (int v = 0; v < 4; ++v) {
      if (kind[v] == 2) continue;
      ++pr.literals;
      pr.text += names[v];
      if (kind[v] == 1) pr.text += '\'';
    }
    for (int p = 0; p < 16; ++p) {
      const int value[4] = {(p >> 3) & 1, (p >> 2) & 1, (p >> 1) & 1, p & 1};
      bool in = true;
      for (int v = 0; v < 4; ++v)
        if (kind[v] != 2 && value[v] != (kind[v] == 0 ? 1 : 0)) in = false;
      if (in) pr.cover = static_cast<uint16_t>(pr.cover | (1u << p));
    }
    all.push_back(pr);
  }
  return all;
}

const std::vector<Product>& Products() {
  static const std::vector<Product> all = AllProducts();
  return all;
}

using Cost = std::pair<int, int>;  // in the order minimised: (products, literals) or the reverse

// Brute force: least cost over every implicant by dynamic programming on the
// subsets of on-set points, then the lexicographically first cover of that
// cost, written as the minimizer should write it.
std::string ReferenceMinimum(uint16_t on, uint16_t dc, bool literalsFirst = false) {
  auto step = [literalsFirst](int literals) {
    return literalsFirst ? Cost{literals, 1} : Cost{1, literals};
  };
  const uint16_t onCare = static_cast<uint16_t>(on & ~dc);
  const uint16_t allowed = static_cast<uint16_t>(on | dc);
  if (onCare == 0) return "0";
  std::vector<int> points;
  for (int p = 0; p < 16; ++p)
    if ((onCare >> p) & 1) points.push_back(p);
  const size_t k = points.size();
  std::vector<int> index;
  std::vector<uint32_t> packed;
  for (int q = 0; q < 81; ++q) {
    const uint16_t c = Products()[q].cover;
    if ((c & ~allowed) != 0 || (c & onCare) == 0) continue;
    uint32_t bits = 0;
    for (size_t i = 0; i < k; ++i)
      if ((c >> points[i]) & 1) bits |= 1u << i;
    index.push_back(q);
    packed.push_back(bits);
  }
  // Memoised on demand: few subsets are ever reached from the full set.
  const Cost unknown{-1, -1};
  std::vector<Cost> memo(size_t{1} << k, unknown);
  memo[0] = {0, 0};
  auto least = [&](auto& self, uint32_t s) -> Cost {
    if (memo[s] != unknown) return memo[s];
    Cost best{1000, 1000};
    const uint32_t lowest = s & (~s + 1);  // some product must cover it
    for (size_t j = 0; j < index.size(); ++j) {
      if ((packed[j] & lowest) == 0) continue;
      const Cost rest = self(self, s & ~packed[j]);
      const Cost add = step(Products()[index[j]].literals);
      best = std::min(best, Cost{rest.first + add.first, rest.second + add.second});
    }
    return memo[s] = best;
  };
  std::vector<int> chosen;
  auto find = [&](auto& self, size_t from, uint32_t uncovered, Cost left) -> bool {
    if (uncovered == 0) return left == Cost{0, 0};
    if (least(least, uncovered) > left) return false;
    for (size_t j = from; j < index.size(); ++j) {
      if ((packed[j] & uncovered) == 0) continue;
      chosen.push_back(index[j]);
      const Cost add = step(Products()[index[j]].literals);
      if (self(self, j + 1, uncovered & ~packed[j],
               Cost{left.first - add.first, left.second - add.second})) {
        return true;
      }
      chosen.pop_back();
    }
    return false;
  };
  const uint32_t all = static_cast<uint32_t>(memo.size() - 1);
  EXPECT_TRUE(find(find, 0, all, least(least, all)));
  std::string text;
  for (int q : chosen) {
    if (!text.empty()) text += " + ";
    text += Products()[q].literals == 0 ? "1" : Products()[q].text;
  }
  return text;
}

TEST(MinimumSumOfProducts, MatchesBruteForceOnRandomFunctions) {
  std::mt19937 rng(20240611);
  for (int n = 0; n < 3000; ++n) {
    // Vary the densities so sparse, dense and mostly-free functions all occur.
    const auto onShare = rng() % 9;
    const auto dcShare = rng() % 6;
    uint16_t on = 0;
    uint16_t dc = 0;
    for (int p = 0; p < 16; ++p) {
      if (rng() % 8 < onShare) on = static_cast<uint16_t>(on | (1u << p));
      if (rng() % 8 < dcShare) dc = static_cast<uint16_t>(dc | (1u << p));
    }
    const std::string text = MinimumSumOfProducts(on, dc);
    SCOPED_TRACE("on " + std::to_string(on) + " dc " + std::to_string(dc));
    ASSERT_EQ(text, ReferenceMinimum(on, dc));
    const auto table = PointsOfText(text);
    ASSERT_TRUE(table.has_value()) << text;
    ASSERT_EQ(*table & ~dc & 0xFFFF, on & ~dc & 0xFFFF) << text;
  }
}

// Random functions in the don't-care shapes the cost tables treat apart: a
// variable whose one half is wholly free, codes free in both halves of u, and
// scattered free points.
std::vector<ormelo::Function4> ShapedFunctions(int count, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<ormelo::Function4> out;
  for (int n = 0; n < count; ++n) {
    uint16_t dc = 0;
    const auto shape = rng() % 4;
    if (shape == 1) {
      static const uint16_t halves[8] = {0x5555, 0xAAAA, 0x3333, 0xCCCC,
                                         0x0F0F, 0xF0F0, 0x00FF, 0xFF00};
      dc = halves[rng() % 8];
    } else if (shape == 2) {
      for (auto codes = rng() % 4; codes > 0; --codes)
        dc = static_cast<uint16_t>(dc | 0x0101u << (rng() % 8));
    }
    for (auto extra = rng() % 8; extra > 0; --extra)
      dc = static_cast<uint16_t>(dc | 1u << (rng() % 16));
    const auto onShare = rng() % 9;
    uint16_t on = 0;
    for (int p = 0; p < 16; ++p)
      if (rng() % 8 < onShare) on = static_cast<uint16_t>(on | (1u << p));
    out.push_back({on, static_cast<uint16_t>(~dc)});
  }
  return out;
}

TEST(MinimumCover, FewestLiteralsMatchesBruteForceAndTheFastCost) {
  for (const ormelo::Function4 f : ShapedFunctions(3000, 7)) {
    const uint16_t dc = static_cast<uint16_t>(~f.care);
    SCOPED_TRACE("on " + std::to_string(f.on) + " dc " + std::to_string(dc));
    const ormelo::Cover cover = ormelo::MinimumCover(f, ormelo::CoverOrder::FewestLiterals);
    const std::string text = ormelo::CoverText(cover, kNames);
    ASSERT_EQ(text, ReferenceMinimum(f.on, dc, true));
    ASSERT_EQ(Points(cover) & f.care, f.on & f.care);
    ASSERT_TRUE(ormelo::Implements(cover, f));
    const auto read = ormelo::ParseSumOfProducts(text, kNames);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(*read, cover);
    ASSERT_EQ(ormelo::MinimumCost(f), cover.Cost());
  }
}

// The exact minimum cost, literals first, of the brute-force cover, packed
// as PackedCosts packs it. Bits of on outside care are ignored.
uint32_t BruteForceCost(uint16_t on, uint16_t care) {
  const std::string text = ReferenceMinimum(on, static_cast<uint16_t>(~care), true);
  const auto cover = ormelo::ParseSumOfProducts(text, kNames);
  EXPECT_TRUE(cover.has_value()) << text;
  return cover ? PackedCosts::Pack(cover->Cost()) : 0;
}

uint16_t RandomOnSet(std::mt19937& rng) {
  const auto share = rng() % 9;
  uint16_t on = 0;
  for (int p = 0; p < 16; ++p)
    if (rng() % 8 < share) on = static_cast<uint16_t>(on | 1u << p);
  return on;
}

// A care set with the codes of `pairs` unused in both halves of u and
// `singles` more don't-cares, none of which makes another such pair.
uint16_t CareWithPairs(uint8_t pairs, int singles, std::mt19937& rng) {
  auto dc = static_cast<uint16_t>(pairs * 0x0101u);
  for (int n = 0; n < singles; ++n) {
    std::vector<int> free;
    for (int p = 0; p < 16; ++p)
      if (((dc >> p) & 1) == 0 && ((dc >> (p ^ 8)) & 1) == 0) free.push_back(p);
    if (free.empty()) break;
    dc = static_cast<uint16_t>(dc | 1u << free[rng() % free.size()]);
  }
  return static_cast<uint16_t>(~dc);
}

// Every shape of unused codes: with tables of their own (unused code 7,
// then 6, 1 or 0), elsewhere (MinimumCost renames them first), with
// scattered don't-cares and with too many for the completions. On-sets keep
// bits outside the care set, as callers pass them.
TEST(PackedCosts, MatchesBruteForceForEveryShapeOfUnusedCodes) {
  const uint8_t shapes[] = {
      0x00,                    // none
      0x80, 0xC0, 0x82, 0x81,  // in place: 7; 7 and 6, 1 or 0
      0x08, 0x01, 0x60,        // not at 7: 3; 0; 6 and 5
      0xA0, 0x88, 0x90, 0x84,  // 7 and a code to rename: 5, 3, 4, 2
      0xC2, 0xC1, 0x83,        // three: 7, 6, 1; 7, 6, 0; 7, 1, 0
      0x38, 0xF0,              // three not at 7; four
  };
  const PackedCosts costs;
  std::mt19937 rng(4411);
  for (const uint8_t pairs : shapes) {
    for (int singles = 0; singles <= 6; ++singles) {
      for (int trial = 0; trial < 3; ++trial) {
        const uint16_t care = CareWithPairs(pairs, singles, rng);
        for (int n = 0; n < 4; ++n) {
          const uint16_t on = RandomOnSet(rng);
          SCOPED_TRACE(testing::Message() << std::hex << "on 0x" << on << " care 0x" << care);
          const uint32_t cost = BruteForceCost(on, care);
          EXPECT_EQ(PackedCosts::Pack(ormelo::MinimumCost({on, care})), cost);
          EXPECT_EQ(costs({on, care}), cost);
        }
      }
    }
  }
}

// The exact minimiser's cost, packed: its own primes and covering search,
// checked against brute force in sop_test, and fast enough to try every
// entry of the tables.
uint32_t ExactCost(ormelo::ExactMinimiser& m, uint16_t on, uint16_t care) {
  ormelo::TruthTable t(4);
  t.on[0] = on & care;
  t.care[0] = care;
  return PackedCosts::Pack(m.MinimumCost(t));
}

// A single wrong entry of the tables the optimum indexes, or of their
// complements: every index of the full table and of each shape's.
TEST(PackedCosts, EveryFunctionOfTheTablesMatchesTheExactMinimiser) {
  using Shape = PackedCosts::Shape;
  const PackedCosts costs;
  ormelo::ExactMinimiser m;
  std::vector<uint32_t> exact(1 << 16);
  for (uint32_t on = 0; on < exact.size(); ++on)
    exact[on] = ExactCost(m, static_cast<uint16_t>(on), 0xFFFF);
  const PackedCosts::Table full = *costs.TableFor(Shape::Full);
  for (uint32_t i = 0; i < exact.size(); ++i) {
    const auto on = static_cast<uint16_t>(i);
    ASSERT_EQ(costs({on, 0xFFFF}), exact[on]) << std::hex << "on 0x" << on;
    ASSERT_EQ(full.plain[on], exact[on]) << std::hex << "on 0x" << on;
    ASSERT_EQ(full.either[on], std::min(exact[on], exact[on ^ 0xFFFF]))
        << std::hex << "on 0x" << on;
  }
  for (const Shape shape : {Shape::Unused7, Shape::Unused76, Shape::Unused71, Shape::Unused70}) {
    const uint8_t kept = PackedCosts::KeptCodes(shape);
    std::vector<int> points;  // index bit -> point
    for (int u = 0; u < 2; ++u)
      for (int code = 0; code < 8; ++code)
        if ((kept >> code) & 1) points.push_back(8 * u + code);
    const auto care = static_cast<uint16_t>(kept * 0x0101u);
    const PackedCosts::Table table = *costs.TableFor(shape);
    for (unsigned index = 0; index < (1u << points.size()); ++index) {
      uint16_t on = 0;
      for (size_t i = 0; i < points.size(); ++i)
        if ((index >> i) & 1) on = static_cast<uint16_t>(on | 1u << points[i]);
      const uint32_t cost = ExactCost(m, on, care);
      ASSERT_EQ(table.plain[index], cost) << std::hex << "on 0x" << on << " care 0x" << care;
      ASSERT_EQ(table.either[index], std::min(cost, ExactCost(m, static_cast<uint16_t>(~on), care)))
          << std::hex << "on 0x" << on << " care 0x" << care;
    }
  }
}

// Every function of three variables, with noise outside its care set that
// must not count: u drops out of the four-variable function.
TEST(PackedCosts, ThreeMatchesTheExactMinimiserOnEveryFunction) {
  const PackedCosts costs;
  ormelo::ExactMinimiser m;
  std::mt19937 rng(5);
  for (unsigned care = 0; care < 256; ++care) {
    unsigned on = 0;
    do {
      const unsigned noise = static_cast<unsigned>(rng()) & ~care & 0xFFu;
      ASSERT_EQ(
          costs.Three(care << 8 | on | noise),
          ExactCost(m, static_cast<uint16_t>(on * 0x0101u), static_cast<uint16_t>(care * 0x0101u)))
          << std::hex << "care 0x" << care << " on 0x" << on;
      on = (on - care) & care;
    } while (on != 0);
  }
}

TEST(MinimumCover, CountsProductsInOrderAndOneAsOneProduct) {
  struct Case {
    uint16_t on;
    uint16_t care;
    std::vector<uint8_t> products;
    const char* text;
    int literals;
    int productCount;
  };
  const Case cases[] = {
      {0x0000, 0xFFFF, {}, "0", 0, 0},
      {0x1234, 0x0000, {}, "0", 0, 0},  // nothing cared for
      {0xFFFF, 0xFFFF, {80}, "1", 0, 1},
      {0x0001, 0x0001, {80}, "1", 0, 1},  // one point cared for, and it is 1
      {0xFF00, 0xFFFF, {26}, "u", 1, 1},
      // u x1' x2 (0*27 + 1*9 + 0*3 + 2 = 11) before x3 (2*27 + 2*9 + 2*3 + 0 = 78).
      {0xAAAA | 0x0400, 0xFFFF, {11, 78}, "ux1'x2 + x3", 4, 2},
      {0x6996,
       0xFFFF,
       {1, 3, 9, 13, 27, 31, 37, 39},
       "ux1x2x3' + ux1x2'x3 + ux1'x2x3 + ux1'x2'x3' + u'x1x2x3 + u'x1x2'x3' + u'x1'x2x3' + "
       "u'x1'x2'x3",
       32,
       8},
  };
  for (const Case& c : cases) {
    for (const auto order :
         {ormelo::CoverOrder::FewestProducts, ormelo::CoverOrder::FewestLiterals}) {
      const ormelo::Cover cover = ormelo::MinimumCover({c.on, c.care}, order);
      std::vector<ormelo::Cube> cubes;
      for (const uint8_t q : c.products) cubes.push_back(ProductCube(q));
      EXPECT_EQ(cover.variables, 4);
      EXPECT_EQ(cover.cubes, cubes) << c.text;
      EXPECT_EQ(ormelo::CoverText(cover, kNames), c.text);
      EXPECT_EQ(cover.Cost(), (ormelo::SopCost{c.literals, c.productCount})) << c.text;
    }
    EXPECT_EQ(ormelo::MinimumCost({c.on, c.care}), (ormelo::SopCost{c.literals, c.productCount}))
        << c.text;
  }
}

TEST(MinimumSumOfProducts, WritesKnownFunctions) {
  struct Case {
    uint16_t on;
    uint16_t dc;
    const char* text;
  };
  const Case cases[] = {
      {0x0000, 0x0000, "0"},
      {0x0000, 0xFFFF, "0"},  // nothing is required to be 1
      {0xFFFF, 0x0000, "1"},
      {0x0001, 0xFFFE, "1"},
      {0x00FF, 0x0000, "u'"},
      {0xFF00, 0x0000, "u"},
      {0xAAAA, 0x0000, "x3"},
      {0xAAAA | 0x0400, 0x0000, "ux1'x2 + x3"},
      // Parity: eight minterms, none merge; order follows the product order.
      {0x6996, 0x0000,
       "ux1x2x3' + ux1x2'x3 + ux1'x2x3 + ux1'x2'x3' + u'x1x2x3 + u'x1x2'x3' + u'x1'x2x3' + "
       "u'x1'x2'x3"},
      // The don't-cares let one product do the work of two.
      {0x0003, 0x000C, "u'x1'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MinimumSumOfProducts(c.on, c.dc), c.text) << c.on << "/" << c.dc;
  }
}

TEST(ParseSumOfProducts, ReadsEveryProductAndConstant) {
  for (const Product& pr : Products()) {
    if (pr.literals == 0) continue;
    EXPECT_EQ(PointsOfText(pr.text), pr.cover) << pr.text;
  }
  struct Case {
    const char* text;
    uint16_t table;
  };
  const Case cases[] = {
      {"", 0x0000},     {"0", 0x0000},      {"1", 0xFFFF},
      {"x3u'", 0x00AA}, {"u + u'", 0xFFFF}, {"x1 + x1'x2", 0xF0F0 | 0x0C0C},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointsOfText(c.text), c.table) << c.text;
  }
}

TEST(ParseSumOfProducts, CostsWhatTheTextWrites) {
  struct Case {
    const char* sum;
    ormelo::SopCost cost;
  };
  for (const Case& c :
       {Case{"0", {0, 0}}, Case{"1", {0, 1}}, Case{"", {0, 0}}, Case{"ux1'x2 + x3", {4, 2}},
        Case{"u'", {1, 1}}, Case{"ux1'x2'x3' + u'x1x2x3", {8, 2}}}) {
    const auto cover = ormelo::ParseSumOfProducts(c.sum, kNames);
    ASSERT_TRUE(cover.has_value()) << c.sum;
    EXPECT_EQ(cover->Cost(), c.cost) << c.sum;
  }
}

// Any machine's names: the longest name that fits is read, so u1 and u12
// are told apart, and the cube bits follow the name order.
TEST(ParseSumOfProducts, ReadsTheNamesOfAnyMachine) {
  const std::vector<std::string> names = ormelo::VariableNames(12, 2);
  ASSERT_EQ(names.size(), 14u);
  EXPECT_EQ(names[0], "u1");
  EXPECT_EQ(names[12], "x1");
  const auto cover = ormelo::ParseSumOfProducts("u12u1' + x2 + u1x1'", names);
  ASSERT_TRUE(cover.has_value());
  EXPECT_EQ(cover->variables, 14);
  ASSERT_EQ(cover->cubes.size(), 3u);
  EXPECT_EQ(cover->cubes[0],
            (ormelo::Cube{uint64_t{1} << 2, (uint64_t{1} << 13) | (uint64_t{1} << 2)}));
  EXPECT_EQ(cover->cubes[1], (ormelo::Cube{1, 1}));
  EXPECT_EQ(cover->cubes[2], (ormelo::Cube{uint64_t{1} << 13, (uint64_t{1} << 13) | 2}));
  EXPECT_EQ(ormelo::CoverText(*cover, names), "u1'u12 + x2 + u1x1'");
  EXPECT_EQ(ormelo::ParseSumOfProducts("u13", names), std::nullopt);
  EXPECT_EQ(ormelo::ParseSumOfProducts("u", names), std::nullopt);
}

TEST(ParseSumOfProducts, RejectsOtherTexts) {
  const char* bad[] = {
      "x4",   "x0",    "x",     "u''",        "U",    "x1 +x2",  "x1+ x2", "x1+x2",  " x1",
      "x1 ",  "x1 + ", " + x1", "x1 +  + x2", "+",    "D1 = x1", "x1 + 1", "0 + x1", "1x1",
      "x1\n", "x1*x2", "(x1)",  "x1 x2",      "x1''", "u'\xC3",  "x1x1",   "x1x1'",  "ux2u'",
  };
  for (const char* text : bad) {
    EXPECT_EQ(PointsOfText(text), std::nullopt) << '"' << text << '"';
  }
}

// Every table the optimum indexes directly, with and without a free bit,
// against MinimumCost on the points the index stands for: the unused codes
// and the free bit are don't-cares, and the free bit's value is ignored.
TEST(PackedCosts, TablesByShapeMatchMinimumCost) {
  using Shape = PackedCosts::Shape;
  const PackedCosts costs;
  std::mt19937 rng(17);
  for (const Shape shape :
       {Shape::Full, Shape::Unused7, Shape::Unused76, Shape::Unused71, Shape::Unused70}) {
    const uint8_t kept = PackedCosts::KeptCodes(shape);
    ASSERT_EQ(PackedCosts::ShapeOf(kept), shape);
    std::vector<int> points;  // index bit -> point
    for (int u = 0; u < 2; ++u)
      for (int code = 0; code < 8; ++code)
        if ((kept >> code) & 1) points.push_back(8 * u + code);
    const auto width = static_cast<int>(points.size());
    for (int free = -1; free < width; ++free) {
      const std::optional<PackedCosts::Table> table = costs.TableFor(shape, free);
      const bool offered = free < 0 || shape != Shape::Full || free == 7 || free == 15;
      const bool offeredSeven =
          shape != Shape::Unused7 || free < 0 || free % 7 == 6 || free % 7 == 1 || free % 7 == 0;
      ASSERT_EQ(table.has_value(), offered && offeredSeven) << "free " << free;
      if (!table) continue;
      for (int trial = 0; trial < 300; ++trial) {
        const unsigned index = static_cast<unsigned>(rng()) & ((1u << width) - 1);
        uint16_t on = 0;
        uint16_t care = 0;
        for (int i = 0; i < width; ++i) {
          if (i == free) continue;
          care = static_cast<uint16_t>(care | 1u << points[static_cast<size_t>(i)]);
          if ((index >> i) & 1)
            on = static_cast<uint16_t>(on | 1u << points[static_cast<size_t>(i)]);
        }
        const uint32_t plain = PackedCosts::Pack(ormelo::MinimumCost({on, care}));
        const uint32_t flipped =
            PackedCosts::Pack(ormelo::MinimumCost({static_cast<uint16_t>(~on), care}));
        SCOPED_TRACE(testing::Message() << "shape " << static_cast<int>(shape) << " free " << free
                                        << " index 0x" << std::hex << index);
        ASSERT_EQ(table->plain[index], plain);
        ASSERT_EQ(table->either[index], std::min(plain, flipped));
      }
    }
  }
  EXPECT_EQ(PackedCosts::ShapeOf(0x3E), std::nullopt);  // 7 and 0 unused, and 6
}

// Least tries every completion of the open bits and no other.
TEST(PackedCosts, LeastTriesEveryCompletionOfTheOpenBits) {
  const PackedCosts costs;
  const uint16_t* full = costs.TableFor(PackedCosts::Shape::Full)->plain;
  std::mt19937 rng(23);
  for (int trial = 0; trial < 500; ++trial) {
    unsigned open = 0;
    for (int k = static_cast<int>(rng() % 5); k > 0; --k) open |= 1u << (rng() % 16);
    const auto on = static_cast<uint16_t>(rng() & ~open);
    EXPECT_EQ(PackedCosts::Least(full, on, open), costs({on, static_cast<uint16_t>(~open)}))
        << std::hex << "on 0x" << on << " open 0x" << open;
  }
}

}  // namespace

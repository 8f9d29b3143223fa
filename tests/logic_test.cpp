#include "logic/minimize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using ormelo::MinimumSumOfProducts;
using ormelo::SumOfProductsTruthTable;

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

using Cost = std::pair<int, int>;  // products, literals

// Brute force: least cost over every implicant by dynamic programming on the
// subsets of on-set points, then the lexicographically first cover of that
// cost, written as the minimizer should write it.
std::string ReferenceMinimum(uint16_t on, uint16_t dc) {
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
      best = std::min(best, Cost{rest.first + 1, rest.second + Products()[index[j]].literals});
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
      if (self(self, j + 1, uncovered & ~packed[j],
               Cost{left.first - 1, left.second - Products()[index[j]].literals})) {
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
    const auto table = SumOfProductsTruthTable(text);
    ASSERT_TRUE(table.has_value()) << text;
    ASSERT_EQ(*table & ~dc & 0xFFFF, on & ~dc & 0xFFFF) << text;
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
       "ux1x2x3' + ux1x2'x3 + ux1'x2x3 + ux1'x2'x3' + u'x1x2x3 + u'x1x2'x3' + u'x1'x2x3' + u'x1'x2'x3"},
      // The don't-cares let one product do the work of two.
      {0x0003, 0x000C, "u'x1'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MinimumSumOfProducts(c.on, c.dc), c.text) << c.on << "/" << c.dc;
  }
}

TEST(SumOfProductsTruthTable, ReadsEveryProductAndConstant) {
  for (const Product& pr : Products()) {
    if (pr.literals == 0) continue;
    EXPECT_EQ(SumOfProductsTruthTable(pr.text), pr.cover) << pr.text;
  }
  struct Case {
    const char* text;
    uint16_t table;
  };
  const Case cases[] = {
      {"", 0x0000},         {"0", 0x0000},          {"1", 0xFFFF},
      {"x1x1'", 0x0000},    {"x1x1", 0xF0F0},       {"x3u'", 0x00AA},
      {"u + u'", 0xFFFF},   {"x1 + x1'x2", 0xF0F0 | 0x0C0C},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SumOfProductsTruthTable(c.text), c.table) << c.text;
  }
}

TEST(SumOfProductsTruthTable, RejectsOtherTexts) {
  const char* bad[] = {
      "x4",    "x0",       "x",           "u''",      "U",        "x1 +x2",  "x1+ x2",
      "x1+x2", " x1",      "x1 ",         "x1 + ",    " + x1",    "x1 +  + x2",
      "+",     "D1 = x1",  "x1 + 1",      "0 + x1",   "1x1",      "x1\n",    "x1*x2",
      "(x1)",  "x1 x2",    "x1''",        "u'\xC3",
  };
  for (const char* text : bad) {
    EXPECT_EQ(SumOfProductsTruthTable(text), std::nullopt) << '"' << text << '"';
  }
}

}  // namespace

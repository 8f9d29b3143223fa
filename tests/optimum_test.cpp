#include "optimum/optimum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "logic/cover.h"
#include "search/search_state.h"
#include "search/transition_table.h"

namespace {

using ormelo::FlipFlopKind;
using ormelo::Machine;
using ormelo::OptimumOptions;

// (literals, products) of an exact minimum sum of products, literals first.
using Cost = std::pair<int, int>;

// An exact minimiser of its own: every product whose points avoid the
// zeros is a candidate, and the cheapest way to cover what is left is found
// by recursion on the uncovered points, memoised.
class ReferenceMinimiser {
 public:
  ReferenceMinimiser() {
    for (int q = 0; q < 81; ++q) {
      const int kind[4] = {q / 27, q / 9 % 3, q / 3 % 3, q % 3};  // u, x1, x2, x3: 1, 0, free
      uint16_t points = 0;
      int literals = 0;
      for (int v = 0; v < 4; ++v) literals += kind[v] != 2 ? 1 : 0;
      for (int p = 0; p < 16; ++p) {
        bool in = true;
        for (int v = 0; v < 4; ++v) {
          const int bit = (p >> (3 - v)) & 1;
          if (kind[v] != 2 && bit != (kind[v] == 0 ? 1 : 0)) in = false;
        }
        if (in) points = static_cast<uint16_t>(points | (1u << p));
      }
      products_.push_back({points, literals});
    }
  }

  Cost operator()(uint16_t on, uint16_t care) {
    const uint16_t ones = static_cast<uint16_t>(on & care);
    const uint16_t allowed = static_cast<uint16_t>(ones | ~care);
    if (ones == 0) return {0, 0};
    if (allowed == 0xFFFF) return {0, 1};  // the constant 1: one product
    const uint32_t key = uint32_t{ones} << 16 | allowed;
    if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
    candidates_.clear();
    for (const auto& [points, literals] : products_)
      if ((points & ~allowed) == 0 && (points & ones) != 0) candidates_.push_back({points, literals});
    ++generation_;
    const Cost cost = Least(ones);
    cache_.emplace(key, cost);
    return cost;
  }

 private:
  Cost Least(uint16_t uncovered) {
    if (uncovered == 0) return {0, 0};
    if (seen_[uncovered] == generation_) return memo_[uncovered];
    const uint16_t lowest = static_cast<uint16_t>(uncovered & -uncovered);
    Cost best{1000, 1000};
    for (const auto& [points, literals] : candidates_) {
      if ((points & lowest) == 0) continue;
      const Cost rest = Least(static_cast<uint16_t>(uncovered & ~points));
      best = std::min(best, Cost{rest.first + literals, rest.second + 1});
    }
    seen_[uncovered] = generation_;
    memo_[uncovered] = best;
    return best;
  }

  std::vector<std::pair<uint16_t, int>> products_;
  std::vector<std::pair<uint16_t, int>> candidates_;
  std::unordered_map<uint32_t, Cost> cache_;
  std::vector<uint32_t> seen_ = std::vector<uint32_t>(1 << 16, 0);
  std::vector<Cost> memo_ = std::vector<Cost>(1 << 16);
  uint32_t generation_ = 0;
};

struct Best {
  Cost cost{1 << 30, 0};
  std::array<uint8_t, 8> codes{};
};

// Every assignment of distinct codes in increasing order of the code list,
// so the first of the cheapest is the smallest; each function built from
// the definitions of the flip-flops.
// minimise(on, care): the Cost of an exact minimum.
template <typename Minimiser>
Best BruteForce(const Machine& m, const OptimumOptions& options, Minimiser& minimise) {
  const int n = m.nstates;
  Best best;
  std::array<uint8_t, 8> codes{};
  unsigned used = 0;
  auto evaluate = [&] {
    Cost total{0, 0};
    // Past the best literal count nothing below can make it the best.
    bool worse = false;
    auto add = [&](uint16_t on, uint16_t care) {
      if (worse) return;
      const Cost c = minimise(on, care);
      total.first += c.first;
      total.second += c.second;
      worse = total.first > best.cost.first;
    };
    for (int bit = 2; bit >= 0; --bit) {
      uint16_t care = 0, d = 0, t = 0, jCare = 0, jOn = 0, kCare = 0, kOn = 0;
      for (int s = 0; s < n; ++s)
        for (int u = 0; u < 2; ++u) {
          const int next = m.next[u][s];
          if (next < 1 || next > n) continue;
          const uint16_t point = static_cast<uint16_t>(1u << (8 * u + codes[s]));
          const bool now = (codes[s] >> bit) & 1;
          const bool then = (codes[next - 1] >> bit) & 1;
          care |= point;
          if (then) d |= point;
          if (then != now) t |= point;
          (now ? kCare : jCare) |= point;
          if (!now && then) jOn |= point;
          if (now && !then) kOn |= point;
        }
      if (options.kind == FlipFlopKind::D) add(d, care);
      if (options.kind == FlipFlopKind::T) add(t, care);
      if (options.kind == FlipFlopKind::JK) {
        add(jOn, jCare);
        add(kOn, kCare);
      }
    }
    for (int k = 0; k < m.outputCount; ++k) {
      uint16_t on = 0, care = 0;
      for (int s = 0; s < n; ++s)
        for (int u = 0; u < 2; ++u) {
          if (((m.outputCare[u][s] >> k) & 1) == 0) continue;
          const uint16_t point = static_cast<uint16_t>(1u << (8 * u + codes[s]));
          care |= point;
          if ((m.outputValue[u][s] >> k) & 1) on |= point;
        }
      add(on, care);
    }
    if (total < best.cost) {
      best.cost = total;
      best.codes = codes;
    }
  };
  auto place = [&](auto& self, int s) -> void {
    if (s == n) {
      evaluate();
      return;
    }
    for (uint8_t c = 0; c < 8; ++c) {
      if ((used >> c) & 1) continue;
      if (s == options.resetState - 1 && c != 0) continue;
      codes[s] = c;
      used |= 1u << c;
      self(self, s + 1);
      used &= ~(1u << c);
    }
  };
  place(place, 0);
  return best;
}

// Seeded random machines: next states with some cells empty (0) or beyond
// the state count, and outputs that are Mealy, Moore or partly don't-care.
Machine RandomMachine(std::mt19937& rng, int n, int empties, int outputs, bool moore) {
  Machine m;
  m.nstates = n;
  for (int u = 0; u < 2; ++u)
    for (int s = 0; s < n; ++s) m.next[u][s] = 1 + static_cast<int>(rng() % n);
  for (int e = 0; e < empties; ++e) m.next[rng() % 2][rng() % n] = (rng() % 3 == 0) ? n + 1 : 0;
  m.outputCount = outputs;
  for (int s = 0; s < n; ++s) {
    const uint16_t stateValue = static_cast<uint16_t>(rng());
    for (int u = 0; u < 2; ++u) {
      m.outputValue[u][s] = moore ? stateValue : static_cast<uint16_t>(rng());
      m.outputCare[u][s] = moore ? 0xFFFF : static_cast<uint16_t>(rng() | rng());  // about 3 in 4 cared for
    }
  }
  return m;
}

std::string Describe(const Machine& m, const OptimumOptions& o) {
  std::string text = "states ";
  text += std::to_string(m.nstates);
  text += " next";
  for (int u = 0; u < 2; ++u)
    for (int s = 0; s < m.nstates; ++s) {
      text += ' ';
      text += std::to_string(m.next[u][s]);
    }
  text += " kind ";
  text += std::to_string(static_cast<int>(o.kind));
  text += " reset ";
  text += std::to_string(o.resetState);
  text += " outputs ";
  text += std::to_string(m.outputCount);
  return text;
}

TEST(FindOptimum, MatchesBruteForceOverEveryAssignment) {
  struct Case {
    int states;
    int empties;
    FlipFlopKind kind;
    bool reset;
    int outputs;
    bool moore;
  };
  const FlipFlopKind D = FlipFlopKind::D, T = FlipFlopKind::T, JK = FlipFlopKind::JK;
  const Case cases[] = {
      {6, 0, D, false, 0, false}, {7, 0, D, false, 0, false}, {8, 0, D, false, 0, false},
      {6, 3, D, false, 0, false}, {7, 2, D, false, 0, false}, {8, 4, D, false, 0, false},
      {6, 0, D, true, 0, false},  {7, 1, D, true, 0, false},  {8, 0, D, true, 0, false},
      {6, 2, T, false, 0, false}, {7, 0, T, true, 0, false},  {8, 3, T, false, 0, false},
      {6, 0, JK, false, 0, false}, {7, 4, JK, false, 0, false}, {8, 1, JK, true, 0, false},
      {6, 1, D, false, 2, false}, {7, 0, D, true, 1, true},   {8, 2, D, false, 2, true},
      {7, 3, T, false, 2, false}, {6, 0, JK, true, 1, false}, {8, 0, D, false, 1, false},
      {5, 1, D, false, 0, false}, {4, 0, T, true, 1, true},   {2, 0, D, false, 1, false},
  };
  std::mt19937 rng(20261218);
  ReferenceMinimiser minimise;
  for (const Case& c : cases) {
    for (int repeat = 0; repeat < 2; ++repeat) {
      const Machine m = RandomMachine(rng, c.states, c.empties, c.outputs, c.moore);
      OptimumOptions options;
      options.kind = c.kind;
      if (c.reset) options.resetState = 1 + static_cast<int>(rng() % c.states);
      SCOPED_TRACE(Describe(m, options));
      const auto got = ormelo::FindOptimum(m, options);
      ASSERT_TRUE(got.has_value());
      const Best want = BruteForce(m, options, minimise);
      EXPECT_EQ(Cost(got->literals, got->products), want.cost);
      EXPECT_EQ(got->codes, want.codes);
      EXPECT_EQ(got->equations.size(), c.kind == JK ? 6u : 3u);
      EXPECT_EQ(got->outputs.size(), static_cast<size_t>(c.outputs));
    }
  }
}

// Thousands of seeded machines of every shape against every assignment:
// an optimum that is correct but not the least (a class of encodings left
// out) shows only here. About ten seconds: label slow.
TEST(SlowFindOptimum, MatchesBruteForceOnThousandsOfMachines) {
  constexpr int kMachines = 3000;
  const FlipFlopKind kinds[] = {FlipFlopKind::D, FlipFlopKind::T, FlipFlopKind::JK};
  std::mt19937 rng(20261219);
  // The library's minimiser, for speed; the machines above use the test's
  // own. Either way the brute force walks no classes.
  auto minimise = [](uint16_t on, uint16_t care) {
    const ormelo::SopCost cost = ormelo::MinimumCost({on, care});
    return Cost(cost.literals, cost.products);
  };
  int compared = 0;
  for (int i = 0; i < kMachines; ++i) {
    const int states = 2 + static_cast<int>(rng() % 7);
    const int outputs = static_cast<int>(rng() % 3);
    const Machine m =
        RandomMachine(rng, states, static_cast<int>(rng() % (states + 1)), outputs, rng() % 4 == 0);
    OptimumOptions options;
    options.kind = kinds[rng() % 3];
    if (rng() % 3 == 0) options.resetState = 1 + static_cast<int>(rng() % states);
    SCOPED_TRACE(Describe(m, options));
    const auto got = ormelo::FindOptimum(m, options);
    ASSERT_TRUE(got.has_value());
    const Best want = BruteForce(m, options, minimise);
    ASSERT_EQ(Cost(got->literals, got->products), want.cost);
    ASSERT_EQ(got->codes, want.codes);
    ++compared;
  }
  EXPECT_EQ(compared, kMachines);
}

TEST(FindOptimum, ShiftRegisterNeedsThreeLiterals) {
  auto ws = std::make_unique<ormelo::SearchState>();
  std::string label;
  const auto cells = ormelo::CellsFromList("A,A,B,B,C,C,D,D,E,E,F,F,G,G,H,H");
  ASSERT_TRUE(cells.has_value());
  const int32_t n = ormelo::ReadTransitionTable(*ws, *cells, label);
  ASSERT_EQ(n, 8);
  const auto got = ormelo::FindOptimum(ormelo::MachineFromTable(ws->TransitionTable, n));
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->equations, (std::vector<std::string>{"D1 = u", "D2 = x1", "D3 = x2"}));
  EXPECT_EQ(got->codes, (std::array<uint8_t, 8>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(got->literals, 3);
  EXPECT_EQ(got->products, 3);
  EXPECT_TRUE(got->outputs.empty());
}

TEST(FindOptimum, WritesEveryEquationAndOutputInOrder) {
  // A two-state toggle with the output equal to the state: codes 000 and
  // 001 are the smallest list, and every equation is a single literal.
  Machine m;
  m.nstates = 2;
  m.next[0][0] = 1;
  m.next[0][1] = 2;
  m.next[1][0] = 2;
  m.next[1][1] = 1;
  m.outputCount = 2;
  for (int u = 0; u < 2; ++u) {
    m.outputValue[u][1] = 0x1;
    m.outputCare[u][0] = m.outputCare[u][1] = 0x1;  // Z2 is never cared for
  }
  struct Case {
    FlipFlopKind kind;
    std::vector<std::string> equations;
    int literals;
  };
  const Case cases[] = {
      {FlipFlopKind::D, {"D1 = 0", "D2 = 0", "D3 = ux3' + u'x3"}, 5},
      {FlipFlopKind::T, {"T1 = 0", "T2 = 0", "T3 = u"}, 2},
      {FlipFlopKind::JK, {"J1 = 0", "K1 = 0", "J2 = 0", "K2 = 0", "J3 = u", "K3 = u"}, 3},
  };
  for (const Case& c : cases) {
    OptimumOptions options;
    options.kind = c.kind;
    const auto got = ormelo::FindOptimum(m, options);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->kind, c.kind);
    EXPECT_EQ(got->equations, c.equations);
    EXPECT_EQ(got->outputs, (std::vector<std::string>{"Z1 = x3", "Z2 = 0"}));
    EXPECT_EQ(got->codes[0], 0);
    EXPECT_EQ(got->codes[1], 1);
    EXPECT_EQ(got->literals, c.literals);
  }
}

// Every claim of a result is checked: one wrong detail is a defect.
TEST(FindOptimum, CheckRefusesEveryWrongDetail) {
  std::mt19937 rng(7);
  const Machine m = RandomMachine(rng, 7, 1, 2, false);
  for (const FlipFlopKind kind : {FlipFlopKind::D, FlipFlopKind::T, FlipFlopKind::JK}) {
    OptimumOptions options;
    options.kind = kind;
    options.resetState = 3;
    const auto found = ormelo::FindOptimum(m, options);
    ASSERT_TRUE(found.has_value());
    EXPECT_NO_THROW(ormelo::CheckOptimum(m, options, *found));
    using Change = void (*)(ormelo::Optimum&);
    const std::pair<const char*, Change> changes[] = {
        {"literals", [](ormelo::Optimum& o) { ++o.literals; }},
        {"products", [](ormelo::Optimum& o) { --o.products; }},
        {"codes repeat", [](ormelo::Optimum& o) { o.codes[1] = o.codes[0]; }},
        {"reset code", [](ormelo::Optimum& o) { std::swap(o.codes[2], o.codes[3]); }},
        {"equation",
         [](ormelo::Optimum& o) { o.equations[0] = o.equations[0].substr(0, 5) + "1"; }},
        {"output", [](ormelo::Optimum& o) { o.outputs[1] = "Z2 = 0"; }},
        {"output count", [](ormelo::Optimum& o) { o.outputs.pop_back(); }},
    };
    for (const auto& [what, change] : changes) {
      ormelo::Optimum wrong = *found;
      change(wrong);
      EXPECT_THROW(ormelo::CheckOptimum(m, options, wrong), std::logic_error)
          << what << " " << static_cast<int>(kind);
    }
  }
}

TEST(FindOptimum, RefusesMachinesOutOfRange) {
  Machine m;
  m.nstates = 7;
  EXPECT_TRUE(ormelo::FindOptimum(m).has_value());
  OptimumOptions reset;
  reset.resetState = 8;
  EXPECT_FALSE(ormelo::FindOptimum(m, reset).has_value());
  reset.resetState = -1;
  EXPECT_FALSE(ormelo::FindOptimum(m, reset).has_value());
  for (const int n : {0, 9}) {
    m.nstates = n;
    EXPECT_FALSE(ormelo::FindOptimum(m).has_value()) << n;
  }
  m.nstates = 7;
  m.outputCount = ormelo::kMaxOutputs + 1;
  EXPECT_FALSE(ormelo::FindOptimum(m).has_value());
}

}  // namespace

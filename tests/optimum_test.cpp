/*
 * Checks FindOptimum against a brute force that tries the code assignments one by one, along with
 * the checking and costing functions that take its result. RandomMachine fills a table from a
 * seeded generator; the same table goes to the library through MachineOf and to BruteForce, which
 * builds the flip-flop and output functions for each assignment and prices them with a minimiser
 * passed in. Both sides must agree on the cost and also on the code list, since ties go to the
 * smallest list. Functions of u and the three code bits are held as 16-bit masks in which bit 8 *
 * u + code stands for one point. The generators are drawn from in sequence, so adding, removing or
 * reordering a draw changes the machines that follow it.
 */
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

#include "io/cells.h"
#include "io/equation_text.h"
#include "logic/equation.h"
#include "logic/minimize.h"
#include "optimum/costing.h"
#include "tests/support/one_input.h"

namespace {

using ormelo::EncodingOptions;
using ormelo::FlipFlopKind;
using ormelo::test::OneInputTable;

// (literals, products) of an exact minimum sum of products, literals first.
using Cost = std::pair<int, int>;

// An exact minimiser of its own: every product whose points avoid the
// zeros is a candidate, and the cheapest way to cover what is left is found
// by recursion on the uncovered points, memoised.
class ReferenceMinimiser {
 public:
  // Builds all 3^4 = 81 products of four variables by reading q as a base-3 number, one digit per
  // variable. For q = 5 the digits are 0, 0, 1, 2: u and x1 true, x2 false, x3 free. That is three
  // literals and the points 1100 and 1101, so the mask is 0x3000. q = 80 leaves all four free and
  // gives the mask 0xFFFF with no literals.
  ReferenceMinimiser() {
    for (int q = 0; q < 81; ++q) {
      const int kind[4] = {q / 27, q / 9 % 3, q / 3 % 3, q % 3};  // u, x1, x2, x3: 1, 0, free
      uint16_t points = 0;
      int literals = 0;
      for (int v = 0; v < 4; ++v) literals += kind[v] != 2 ? 1 : 0;
      for (int p = 0; p < 16; ++p) {
        bool in = true;
        for (int v = 0; v < 4; ++v) {
          // Variable 0, u, is the top bit of the point number and x3 the lowest. This has to agree
          // with the 8 * u + code numbering that BruteForce uses for its masks.
          const int bit = (p >> (3 - v)) & 1;
          if (kind[v] != 2 && bit != (kind[v] == 0 ? 1 : 0)) in = false;
        }
        if (in) points = static_cast<uint16_t>(points | (1u << p));
      }
      products_.push_back({points, literals});
    }
  }

  // Returns the least cost of a function that must be 1 on the points in both on and care, 0 on
  // the other cared points, and may be either elsewhere. Bits of on outside care are ignored.
  Cost operator()(uint16_t on, uint16_t care) {
    const uint16_t ones = static_cast<uint16_t>(on & care);
    // ~care is computed as an int, so the cast is needed to drop the bits above the 16 points.
    const uint16_t allowed = static_cast<uint16_t>(ones | ~care);
    // This test comes before the one for the constant 1, so a function with no cared points at all
    // counts as the constant 0 and costs nothing.
    if (ones == 0) return {0, 0};
    if (allowed == 0xFFFF) return {0, 1};  // the constant 1: one product
    // The required and the permitted points together fix the answer, so functions that differ only
    // in ignored bits of on share one cache entry.
    const uint32_t key = uint32_t{ones} << 16 | allowed;
    if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
    // Least reads candidates_ as a member, so the list has to be rebuilt for this function before
    // the recursion starts.
    candidates_.clear();
    // A product is usable if it touches no point that must be 0, and useful only if it covers at
    // least one point that must be 1.
    for (const auto& [points, literals] : products_)
      if ((points & ~allowed) == 0 && (points & ones) != 0)
        candidates_.push_back({points, literals});
    // A new generation makes the whole memo stale at once, which avoids clearing 65536 entries per
    // function. Counting starts at 0 and is raised before use, so the zeros that seen_ starts with
    // do not match the first function.
    ++generation_;
    const Cost cost = Least(ones);
    cache_.emplace(key, cost);
    return cost;
  }

 private:
  // Finds the cheapest set of candidates covering the given points. The result depends on
  // candidates_, so memo entries hold only within one generation.
  Cost Least(uint16_t uncovered) {
    if (uncovered == 0) return {0, 0};
    if (seen_[uncovered] == generation_) return memo_[uncovered];
    // Isolates the lowest set bit: 1100 gives 0100. Whatever the cover, some product in it must
    // contain this point, so trying just the candidates that do loses no solution and avoids
    // visiting the same set in different orders.
    const uint16_t lowest = static_cast<uint16_t>(uncovered & -uncovered);
    // A placeholder that is always replaced: the four-literal product of the lowest point alone is
    // a candidate, because that point is one of the required ones.
    Cost best{1000, 1000};
    for (const auto& [points, literals] : candidates_) {
      if ((points & lowest) == 0) continue;
      // The chosen product contains the lowest point, so the remaining set is strictly smaller and
      // the recursion ends.
      const Cost rest = Least(static_cast<uint16_t>(uncovered & ~points));
      // Pairs compare by first member and then second, so fewer literals win and the number of
      // products only breaks ties.
      best = std::min(best, Cost{rest.first + literals, rest.second + 1});
    }
    seen_[uncovered] = generation_;
    memo_[uncovered] = best;
    return best;
  }

  std::vector<std::pair<uint16_t, int>> products_;
  std::vector<std::pair<uint16_t, int>> candidates_;
  // Kept across calls and across machines, unlike the memo, since its key describes the whole
  // function.
  std::unordered_map<uint32_t, Cost> cache_;
  // Indexed by the mask of uncovered points; holds the generation in which the memo_ entry at the
  // same index was written.
  std::vector<uint32_t> seen_ = std::vector<uint32_t>(1 << 16, 0);
  std::vector<Cost> memo_ = std::vector<Cost>(1 << 16);
  uint32_t generation_ = 0;
};

struct Best {
  // The literal count starts far above any real total, so the first assignment evaluated replaces
  // it and is never cut short.
  Cost cost{1 << 30, 0};
  std::array<uint8_t, 8> codes{};
};

// Every assignment of distinct codes in increasing order of the code list,
// so the first of the cheapest is the smallest; each function built from
// the definitions of the flip-flops.
// minimise(on, care): the Cost of an exact minimum.
template <typename Minimiser>
Best BruteForce(const OneInputTable& m, const EncodingOptions& options, Minimiser& minimise) {
  const int n = m.nstates;
  Best best;
  // Indexed by state from 0. Entries from n on are never written and stay 0, so callers compare
  // just the first n.
  std::array<uint8_t, 8> codes{};
  // Bit c is set while code c belongs to a state already placed, which keeps the codes distinct.
  unsigned used = 0;
  auto evaluate = [&] {
    Cost total{0, 0};
    // Past the best literal count nothing below can make it the best.
    bool worse = false;
    auto add = [&](uint16_t on, uint16_t care) {
      // Once the literals exceed the best, the total is left incomplete, but it already compares
      // greater and cannot be taken. Equal literals must go on: with a best of (10, 6), a running
      // count of 10 may still finish as (10, 5), while 11 cannot win.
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
          // Next states count from 1 while s and codes count from 0. A value of 0 or above n means
          // no next state is defined, so the point stays out of care and the minimiser may choose
          // its value.
          const int next = m.next[u][s];
          if (next < 1 || next > n) continue;
          // The point seen by the logic is the input followed by the present code: u = 1 with code
          // 5 is bit 13.
          const uint16_t point = static_cast<uint16_t>(1u << (8 * u + codes[s]));
          const bool now = (codes[s] >> bit) & 1;
          const bool then = (codes[next - 1] >> bit) & 1;
          care |= point;
          if (then) d |= point;
          if (then != now) t |= point;
          (now ? kCare : jCare) |= point;
          // J matters only while the bit is 0 and K only while it is 1, hence the separate care
          // masks. A bit going from 1 to 0 sets K and leaves J free; a bit staying at 0 requires J
          // to be 0 and leaves K free.
          if (!now && then) jOn |= point;
          if (now && !then) kOn |= point;
        }
      if (options.kind == FlipFlopKind::D) add(d, care);
      if (options.kind == FlipFlopKind::T) add(t, care);
      // Each bit contributes two functions here, so JK machines are priced on six next-state
      // functions instead of three.
      if (options.kind == FlipFlopKind::JK) {
        add(jOn, jCare);
        add(kOn, kCare);
      }
    }
    for (int k = 0; k < m.outputCount; ++k) {
      uint16_t on = 0, care = 0;
      for (int s = 0; s < n; ++s)
        for (int u = 0; u < 2; ++u) {
          // Output care is separate from the next state: an output can be required at a point
          // whose next state is undefined.
          if (((m.outputCare[u][s] >> k) & 1) == 0) continue;
          const uint16_t point = static_cast<uint16_t>(1u << (8 * u + codes[s]));
          care |= point;
          if ((m.outputValue[u][s] >> k) & 1) on |= point;
        }
      add(on, care);
    }
    // Strictly less, so of several assignments with the same cost the first one met is kept.
    if (total < best.cost) {
      best.cost = total;
      best.codes = codes;
    }
  };
  // Places states s and up on the unused codes and evaluates each full assignment. The lambda
  // receives itself as self because it has no name to call itself by. Eight states without a reset
  // give 8! = 40320 assignments.
  auto place = [&](auto& self, int s) -> void {
    if (s == n) {
      evaluate();
      return;
    }
    // Rising codes at each depth make the lists come out in lexicographic order, which the tie
    // rule of evaluate relies on.
    for (uint8_t c = 0; c < 8; ++c) {
      if ((used >> c) & 1) continue;
      // The reset state may take only code 0. If an earlier state already holds 0, nothing fits
      // here and the branch ends without an evaluation.
      if (s == options.resetState && c != 0) continue;
      codes[s] = c;
      used |= 1u << c;
      self(self, s + 1);
      // Frees the code for the next choice; codes[s] needs no undo because it is overwritten
      // before the next evaluation.
      used &= ~(1u << c);
    }
  };
  place(place, 0);
  return best;
}

// Seeded random machines: next states with some cells empty (0) or beyond
// the state count, and outputs that are Mealy, Moore or partly don't-care.
OneInputTable RandomMachine(std::mt19937& rng, int n, int empties, int outputs, bool moore) {
  OneInputTable m;
  m.nstates = n;
  for (int u = 0; u < 2; ++u)
    for (int s = 0; s < n; ++s) m.next[u][s] = 1 + static_cast<int>(rng() % n);
  // The same cell can be drawn more than once, so empties is an upper limit on the undefined
  // cells. About a third get n + 1 instead of 0, so that both forms of undefined are exercised.
  for (int e = 0; e < empties; ++e) m.next[rng() % 2][rng() % n] = (rng() % 3 == 0) ? n + 1 : 0;
  m.outputCount = outputs;
  for (int s = 0; s < n; ++s) {
    // Drawn for Mealy machines too, where it goes unused; removing that draw would shift the rest
    // of the sequence.
    const uint16_t stateValue = static_cast<uint16_t>(rng());
    for (int u = 0; u < 2; ++u) {
      // A Moore output takes one value for both inputs and is cared for everywhere. Random bits
      // above the output count do no harm in BruteForce, which reads just the first outputCount
      // bits.
      m.outputValue[u][s] = moore ? stateValue : static_cast<uint16_t>(rng());
      m.outputCare[u][s] =
          moore ? 0xFFFF : static_cast<uint16_t>(rng() | rng());  // about 3 in 4 cared for
    }
  }
  return m;
}

// Builds the trace shown with a failure. The next states for u = 0 come first, then those for u =
// 1, so the two-state toggle reads "states 2 next 1 2 2 1". Output values are left out, just their
// count is given.
std::string Describe(const OneInputTable& m, const EncodingOptions& o) {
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
  // Each of the 24 rows is run on two machines, mixing state counts, empty cells, flip-flop kinds,
  // resets and output styles.
  const Case cases[] = {
      {6, 0, D, false, 0, false},  {7, 0, D, false, 0, false},  {8, 0, D, false, 0, false},
      {6, 3, D, false, 0, false},  {7, 2, D, false, 0, false},  {8, 4, D, false, 0, false},
      {6, 0, D, true, 0, false},   {7, 1, D, true, 0, false},   {8, 0, D, true, 0, false},
      {6, 2, T, false, 0, false},  {7, 0, T, true, 0, false},   {8, 3, T, false, 0, false},
      {6, 0, JK, false, 0, false}, {7, 4, JK, false, 0, false}, {8, 1, JK, true, 0, false},
      {6, 1, D, false, 2, false},  {7, 0, D, true, 1, true},    {8, 2, D, false, 2, true},
      {7, 3, T, false, 2, false},  {6, 0, JK, true, 1, false},  {8, 0, D, false, 1, false},
      {5, 1, D, false, 0, false},  {4, 0, T, true, 1, true},    {2, 0, D, false, 1, false},
  };
  std::mt19937 rng(20261218);
  // One minimiser serves all the cases, so its cache carries functions over from one machine to
  // the next.
  ReferenceMinimiser minimise;
  for (const Case& c : cases) {
    for (int repeat = 0; repeat < 2; ++repeat) {
      const OneInputTable m = RandomMachine(rng, c.states, c.empties, c.outputs, c.moore);
      EncodingOptions options;
      options.kind = c.kind;
      if (c.reset) options.resetState = static_cast<int>(rng() % c.states);
      SCOPED_TRACE(Describe(m, options));
      const auto got = ormelo::FindOptimum(ormelo::test::MachineOf(m), options);
      ASSERT_TRUE(got.has_value());
      const Best want = BruteForce(m, options, minimise);
      EXPECT_EQ(Cost(got->cost.literals, got->cost.products), want.cost);
      // Comparing the codes as well as the cost checks the tie rule: the result must be the
      // smallest list among the cheapest ones.
      EXPECT_EQ(got->encoding.codes,
                std::vector<uint32_t>(want.codes.begin(), want.codes.begin() + c.states));
      // Three code bits are used even for the machines with two or four states.
      EXPECT_EQ(got->encoding.bits, 3);
      EXPECT_TRUE(got->proven);
      EXPECT_EQ(got->lowerBound, got->cost);
      // One cover per bit for D and T; a J and a K cover per bit for JK.
      EXPECT_EQ(got->nextState.size(), c.kind == JK ? 6u : 3u);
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
    // Gives 2 to 8 states, the most that three code bits can tell apart.
    const int states = 2 + static_cast<int>(rng() % 7);
    const int outputs = static_cast<int>(rng() % 3);
    const OneInputTable m =
        RandomMachine(rng, states, static_cast<int>(rng() % (states + 1)), outputs, rng() % 4 == 0);
    EncodingOptions options;
    options.kind = kinds[rng() % 3];
    if (rng() % 3 == 0) options.resetState = static_cast<int>(rng() % states);
    SCOPED_TRACE(Describe(m, options));
    const auto got = ormelo::FindOptimum(ormelo::test::MachineOf(m), options);
    ASSERT_TRUE(got.has_value());
    const Best want = BruteForce(m, options, minimise);
    ASSERT_EQ(Cost(got->cost.literals, got->cost.products), want.cost);
    ASSERT_EQ(got->encoding.codes,
              std::vector<uint32_t>(want.codes.begin(), want.codes.begin() + states));
    ++compared;
  }
  EXPECT_EQ(compared, kMachines);
}

TEST(FindOptimum, ShiftRegisterNeedsThreeLiterals) {
  // The first eight entries are the next states of A to H for u = 0, the last eight those for u =
  // 1. With codes 0 to 7 in order, the next code is u followed by the top two bits of the present
  // one: G is 110, and u = 1 leads to 111, which is H.
  const auto cells = ormelo::CellsFromList("A,A,B,B,C,C,D,D,E,E,F,F,G,G,H,H");
  ASSERT_TRUE(cells.has_value());
  const ormelo::Machine m = ormelo::MachineFromCells(*cells);
  ASSERT_EQ(m.StateCount(), 8);
  const auto got = ormelo::FindOptimum(m);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(ormelo::NextStateTexts(m, *got),
            (std::vector<std::string>{"D1 = u", "D2 = x1", "D3 = x2"}));
  EXPECT_EQ(got->encoding.codes, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(got->cost, (ormelo::SopCost{3, 3}));
  // The products u, x1 and x2 are all different, so none can share a row.
  EXPECT_EQ(got->plaTerms, 3);
  EXPECT_TRUE(got->outputs.empty());
}

TEST(FindOptimum, WritesEveryEquationAndOutputInOrder) {
  // A two-state toggle with the output equal to the state: codes 000 and
  // 001 are the smallest list, and every equation is a single literal.
  OneInputTable m;
  m.nstates = 2;
  m.next[0][0] = 1;
  m.next[0][1] = 2;
  m.next[1][0] = 2;
  m.next[1][1] = 1;
  m.outputCount = 2;
  // Only the second state has Z1 = 1, for both inputs, which is why Z1 comes out as x3 under the
  // codes 000 and 001.
  for (int u = 0; u < 2; ++u) {
    m.outputValue[u][1] = 0x1;
    m.outputCare[u][0] = m.outputCare[u][1] = 0x1;  // Z2 is never cared for
  }
  struct Case {
    FlipFlopKind kind;
    std::vector<std::string> equations;
    int literals;
  };
  // The literal totals include the outputs: Z1 = x3 adds one and Z2 = 0 adds none. D needs 4 + 1 =
  // 5 for its exclusive or, T needs 1 + 1 = 2, and JK needs 1 + 1 + 1 = 3.
  const Case cases[] = {
      {FlipFlopKind::D, {"D1 = 0", "D2 = 0", "D3 = ux3' + u'x3"}, 5},
      {FlipFlopKind::T, {"T1 = 0", "T2 = 0", "T3 = u"}, 2},
      {FlipFlopKind::JK, {"J1 = 0", "K1 = 0", "J2 = 0", "K2 = 0", "J3 = u", "K3 = u"}, 3},
  };
  for (const Case& c : cases) {
    EncodingOptions options;
    options.kind = c.kind;
    const ormelo::Machine machine = ormelo::test::MachineOf(m);
    const auto got = ormelo::FindOptimum(machine, options);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->kind, c.kind);
    EXPECT_EQ(ormelo::NextStateTexts(machine, *got), c.equations);
    EXPECT_EQ(ormelo::OutputTexts(machine, *got), (std::vector<std::string>{"Z1 = x3", "Z2 = 0"}));
    EXPECT_EQ(got->encoding.codes, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(got->cost.literals, c.literals);
  }
}

// Every claim of a result is checked: one wrong detail is a defect.
TEST(FindOptimum, CheckRefusesEveryWrongDetail) {
  std::mt19937 rng(7);
  const ormelo::Machine m = ormelo::test::MachineOf(RandomMachine(rng, 7, 1, 2, false));
  const std::vector<std::string> names = ormelo::VariableNames(1, 3);
  for (const FlipFlopKind kind : {FlipFlopKind::D, FlipFlopKind::T, FlipFlopKind::JK}) {
    EncodingOptions options;
    options.kind = kind;
    // With a reset state given, its code has to be 0, so the change that swaps the codes of states
    // 1 and 2 below breaks a rule.
    options.resetState = 2;
    const auto found = ormelo::FindOptimum(m, options);
    ASSERT_TRUE(found.has_value());
    EXPECT_NO_THROW(ormelo::CheckOptimum(m, options, *found));
    using Change = void (*)(ormelo::EncodingResult&);
    const std::pair<const char*, Change> changes[] = {
        {"literals", [](ormelo::EncodingResult& o) { ++o.cost.literals; }},
        {"products", [](ormelo::EncodingResult& o) { --o.cost.products; }},
        {"codes repeat",
         [](ormelo::EncodingResult& o) { o.encoding.codes[1] = o.encoding.codes[0]; }},
        {"reset code",
         [](ormelo::EncodingResult& o) { std::swap(o.encoding.codes[1], o.encoding.codes[2]); }},
        {"bits", [](ormelo::EncodingResult& o) { o.encoding.bits = 4; }},
        {"equation",
         [](ormelo::EncodingResult& o) {
           o.nextState[0] = ormelo::Cover{4, {ormelo::Cube{}}};
         }},
        {"output",
         [](ormelo::EncodingResult& o) {
           // A cover without products claims that the second output is constantly 0.
           o.outputs[1] = ormelo::Cover{4, {}};
         }},
        {"output count", [](ormelo::EncodingResult& o) { o.outputs.pop_back(); }},
        {"variables", [](ormelo::EncodingResult& o) { o.nextState[1].variables = 5; }},
    };
    for (const auto& [what, change] : changes) {
      // Each change works on a fresh copy, so that a refusal comes from one wrong detail alone.
      ormelo::EncodingResult wrong = *found;
      change(wrong);
      // A change that happens to keep every claim true is no test of it.
      if (wrong.nextState == found->nextState && wrong.outputs == found->outputs &&
          wrong.encoding == found->encoding && wrong.cost == found->cost) {
        continue;
      }
      EXPECT_THROW(ormelo::CheckOptimum(m, options, wrong), std::logic_error)
          << what << " " << static_cast<int>(kind);
    }
  }
}

TEST(FindOptimum, RefusesMachinesOutOfRange) {
  OneInputTable table;
  table.nstates = 7;
  ormelo::Machine m = ormelo::test::MachineOf(table);
  // The unchanged machine is accepted, so each refusal below comes from the one setting altered
  // there.
  EXPECT_TRUE(ormelo::FindOptimum(m).has_value());
  EncodingOptions reset;
  // States count from 0, so 7 is the first number past the end of a seven-state machine.
  reset.resetState = 7;
  EXPECT_FALSE(ormelo::FindOptimum(m, reset).has_value());
  reset.resetState = -2;
  EXPECT_FALSE(ormelo::FindOptimum(m, reset).has_value());
  // The machine's own reset state counts, and must be one of its states.
  ormelo::Machine withReset = m;
  withReset.resetState = 3;
  const auto fromMachine = ormelo::FindOptimum(withReset);
  ASSERT_TRUE(fromMachine.has_value());
  EXPECT_EQ(fromMachine->encoding.codes[3], 0u);
  withReset.resetState = 7;
  EXPECT_FALSE(ormelo::FindOptimum(withReset).has_value());
  EncodingOptions wide;
  wide.bits = 4;
  EXPECT_FALSE(ormelo::FindOptimum(m, wide).has_value());
  EncodingOptions pla;
  pla.figure = ormelo::CostFigure::PlaTerms;
  EXPECT_FALSE(ormelo::FindOptimum(m, pla).has_value());
  for (const int n : {0, 9}) {
    table.nstates = n;
    EXPECT_FALSE(ormelo::FindOptimum(ormelo::test::MachineOf(table)).has_value()) << n;
  }
  ormelo::Machine twoInputs = m;
  twoInputs.inputCount = 2;
  EXPECT_FALSE(ormelo::FindOptimum(twoInputs).has_value());
  // Done last because the machines above are copies of m and must not inherit the excess outputs.
  m.outputCount = ormelo::kOptimumMaxOutputs + 1;
  EXPECT_FALSE(ormelo::FindOptimum(m).has_value());
}

// The optimum's own covers, which may be other minima of the same cost than
// the general costing's, give the same shared cover as that costing does;
// CostEncoding gives those codes the optimum's covers.
TEST(AddSharedCover, MatchesTheGeneralCostingOnTheOptimumsCovers) {
  const FlipFlopKind kinds[] = {FlipFlopKind::D, FlipFlopKind::T, FlipFlopKind::JK};
  std::mt19937 rng(20261220);
  for (int i = 0; i < 300; ++i) {
    const int states = 2 + static_cast<int>(rng() % 7);
    const OneInputTable m = RandomMachine(rng, states, static_cast<int>(rng() % (states + 1)),
                                          static_cast<int>(rng() % 3), rng() % 4 == 0);
    EncodingOptions options;
    options.kind = kinds[rng() % 3];
    if (rng() % 3 == 0) options.resetState = static_cast<int>(rng() % states);
    SCOPED_TRACE(Describe(m, options));
    const ormelo::Machine machine = ormelo::test::MachineOf(m);
    const auto found = ormelo::FindOptimum(machine, options);
    ASSERT_TRUE(found.has_value());
    const auto general = ormelo::detail::CostInGeneral(machine, found->encoding, options);
    ASSERT_TRUE(general.has_value());
    // AddSharedCover writes its rows into the result it is given, so a copy is used and found
    // stays available for comparison.
    ormelo::EncodingResult shared = *found;
    ASSERT_TRUE(ormelo::AddSharedCover(machine, options, shared));
    ASSERT_EQ(shared.pla.rows, general->pla.rows);
    EXPECT_EQ(shared.plaTerms, general->plaTerms);
    // Adding the shared cover must leave the separate covers and their cost as they were.
    EXPECT_EQ(shared.nextState, found->nextState);
    EXPECT_EQ(shared.cost, found->cost);
    const auto costed = ormelo::CostEncoding(machine, found->encoding, options);
    ASSERT_TRUE(costed.has_value());
    EXPECT_EQ(costed->nextState, found->nextState);
    EXPECT_EQ(costed->outputs, found->outputs);
    EXPECT_EQ(costed->pla.rows, shared.pla.rows);
    // The codes are optimal here, but costing one given encoding compares it with no other, so it
    // must not claim a proof.
    EXPECT_FALSE(costed->proven);
  }
}

// Without the shared cover, both costings give the same covers and cost,
// refuse the same codes, and the rows are the covers' products.
TEST(CostEncoding, WithoutTheSharedCoverKeepsTheCovers) {
  std::mt19937 rng(20261231);
  for (int i = 0; i < 100; ++i) {
    const int states = 2 + static_cast<int>(rng() % 7);
    const OneInputTable m = RandomMachine(rng, states, static_cast<int>(rng() % (states + 1)),
                                          static_cast<int>(rng() % 3), false);
    const ormelo::Machine machine = ormelo::test::MachineOf(m);
    EncodingOptions options;
    // Relies on the three flip-flop kinds having the values 0, 1 and 2.
    options.kind = static_cast<FlipFlopKind>(rng() % 3);
    if (rng() % 3 == 0) options.resetState = static_cast<int>(rng() % states);
    const auto found = ormelo::FindOptimum(machine, options);
    ASSERT_TRUE(found.has_value());
    for (const int32_t bits : {3, 4}) {  // the class walk's costing, the general one's
      ormelo::Encoding codes = found->encoding;
      codes.bits = bits;
      // Every fifth machine has its first two codes exchanged. That gives codes other than the
      // optimal ones and, where the reset state is one of the two, moves it off code 0, so
      // refusals are compared too.
      if (i % 5 == 0) std::swap(codes.codes[0], codes.codes[1]);
      EncodingOptions literals = options;
      literals.sharedCover = false;
      const auto shared = ormelo::CostEncoding(machine, codes, options);
      const auto alone = ormelo::CostEncoding(machine, codes, literals);
      SCOPED_TRACE(Describe(m, options) + " bits " + std::to_string(bits));
      ASSERT_EQ(shared.has_value(), alone.has_value());
      if (!shared) continue;
      EXPECT_EQ(alone->nextState, shared->nextState);
      EXPECT_EQ(alone->outputs, shared->outputs);
      EXPECT_EQ(alone->cost, shared->cost);
      std::vector<ormelo::Cover> covers = alone->nextState;
      covers.insert(covers.end(), alone->outputs.begin(), alone->outputs.end());
      size_t products = 0;
      for (const ormelo::Cover& c : covers) products += c.cubes.size();
      // Sharing may merge products across functions, so leaving it out can never give fewer rows.
      // The separate products are the upper limit, as a product used by two functions need not
      // take two rows.
      EXPECT_GE(alone->plaTerms, shared->plaTerms);
      EXPECT_LE(static_cast<size_t>(alone->plaTerms), products);
    }
  }
}

TEST(AddSharedCover, RefusesWhatCostingRefusesAndChecksTheCover) {
  std::mt19937 rng(8);
  const ormelo::Machine m = ormelo::test::MachineOf(RandomMachine(rng, 7, 1, 2, false));
  EncodingOptions options;
  options.kind = FlipFlopKind::JK;
  const auto found = ormelo::FindOptimum(m, options);
  ASSERT_TRUE(found.has_value());
  ormelo::EncodingResult r = *found;
  EncodingOptions reset = options;
  // Picks a state that does not hold code 0. The codes are distinct, so if state 0 holds it, state
  // 1 does not.
  reset.resetState = found->encoding.codes[0] == 0 ? 1 : 0;
  EXPECT_FALSE(ormelo::AddSharedCover(m, reset, r));
  EncodingOptions wide = options;
  wide.bits = 4;
  EXPECT_FALSE(ormelo::AddSharedCover(m, wide, r));
  // Covers that claim nothing would share no row: the check of the shared
  // cover against the machine, not the covers, has to catch that.
  using Change = void (*)(ormelo::EncodingResult&);
  // The last change names D flip-flops in a result found for JK, so the result no longer agrees
  // with the options passed beside it.
  const std::pair<const char*, Change> changes[] = {
      {"empty covers",
       [](ormelo::EncodingResult& o) {
         for (ormelo::Cover& c : o.nextState) c.cubes.clear();
         for (ormelo::Cover& c : o.outputs) c.cubes.clear();
       }},
      {"cover count", [](ormelo::EncodingResult& o) { o.outputs.pop_back(); }},
      {"variables", [](ormelo::EncodingResult& o) { o.nextState[1].variables = 5; }},
      {"kind", [](ormelo::EncodingResult& o) { o.kind = FlipFlopKind::D; }},
  };
  for (const auto& [what, change] : changes) {
    ormelo::EncodingResult wrong = *found;
    change(wrong);
    EXPECT_THROW(ormelo::AddSharedCover(m, options, wrong), std::logic_error) << what;
  }
}

}  // namespace

/*
 * Checks the encoding search against answers worked out apart from it: an exhaustive walk over
 * code assignments priced by a small exact minimiser, and a separate solver for one-input
 * machines. Seeded generators build the machines, the search runs on them, and its cost, code
 * list, proof flag and lower bound are compared with the reference. Other tests stop the search by
 * effort or by a flag, or vary the thread count, and check what must still hold of the result. The
 * last ones compare truth tables with cubes and check what is refused. Equal costs are settled by
 * the smallest code list, so codes can be compared exactly.
 */
#include "optimum/encoding_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <map>
#include <random>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "encoding_search_fast_path.h"
#include "optimum/general/machine_functions.h"

namespace {

using ormelo::Cover;
using ormelo::Encoding;
using ormelo::EncodingOptions;
using ormelo::FindBestEncoding;
using ormelo::FlipFlopKind;
using ormelo::InputCube;
using ormelo::kNoState;
using ormelo::Machine;
using ormelo::SopCost;
using ormelo::Transition;

// A machine with random lines: input cubes that do not overlap within a
// state, some next states and outputs left open.
Machine RandomMachine(std::mt19937& random, int32_t states, int32_t inputs, int32_t outputs,
                      uint32_t attempts = UINT32_MAX) {
  // The draws use the engine's raw values, a sequence the C++ standard fixes for a given seed.
  // Adding, removing or reordering a draw changes this machine and the later ones made from the
  // same engine.
  Machine m;
  m.inputCount = inputs;
  m.outputCount = outputs;
  for (int32_t s = 0; s < states; ++s) m.stateNames.push_back(std::to_string(s));
  const uint32_t all = (1u << inputs) - 1;
  for (int32_t s = 0; s < states; ++s) {
    std::vector<InputCube> taken;
    // The bound is inclusive: 2 inputs give 4 tries per state, and with attempts = 8 a 13-input
    // machine gets 9 tries instead of 8192. Since all is below UINT32_MAX, the counter cannot wrap
    // under the default.
    for (uint32_t attempt = 0; attempt <= std::min(all, attempts); ++attempt) {
      InputCube c;
      for (int32_t i = 0; i < inputs; ++i) {
        // An input stays free with chance 3 in 10. A value bit is set only together with its care
        // bit, so the value stays within the care mask.
        if (random() % 10 < 3) continue;
        c.care |= 1u << i;
        if (random() % 2) c.value |= 1u << i;
      }
      // Lines of one state must be disjoint, or two of them could demand different next states or
      // outputs for the same input. A first cube with no care bits therefore blocks the later ones
      // for that state.
      if (std::any_of(taken.begin(), taken.end(),
                      [&](const InputCube& t) { return t.Overlaps(c); }))
        continue;
      // A cube dropped here is not added to taken, so a later try may still cover its inputs; what
      // stays uncovered is left unspecified.
      if (random() % 8 == 0) continue;
      taken.push_back(c);
      Transition t;
      t.input = c;
      t.from = s;
      t.to = random() % 10 == 0 ? kNoState
                                : static_cast<int32_t>(random() % static_cast<uint32_t>(states));
      for (int32_t k = 0; k < outputs; ++k) {
        if (random() % 6 == 0) continue;
        // As with the inputs, an output value bit is set only where the output is cared for.
        t.outputCare |= uint64_t{1} << k;
        if (random() % 2) t.outputValue |= uint64_t{1} << k;
      }
      m.transitions.push_back(t);
    }
  }
  return m;
}

using Cost = std::pair<int32_t, int32_t>;

// An exact minimiser of its own for up to 6 variables: every prime is found
// by trying all products, the cheapest cover by memoised recursion on the
// lowest uncovered point.
class Reference {
 public:
  // Bit p of on and care stands for point p, so n may be at most 6. Returns literals first, then
  // products, the order in which costs are compared. The full mask for n = 6 is written out
  // because shifting a 64-bit value by 64 is undefined.
  Cost operator()(uint64_t on, uint64_t care, int32_t n) {
    const uint64_t width = n == 6 ? ~uint64_t{0} : (uint64_t{1} << (1u << n)) - 1;
    on &= care & width;
    // The points a product may touch: those that must be 1 and those left open.
    const uint64_t allowed = (on | ~care) & width;
    if (on == 0) return {0, 0};
    // The constant 1 is one product with no literal.
    if (allowed == width) return {0, 1};
    // The key needs n as well as the masks: on = allowed = 1 costs one literal with one variable
    // but two literals with two.
    const auto key = std::make_tuple(on, allowed, n);
    if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
    primes_.clear();
    std::vector<std::pair<uint64_t, int32_t>> implicants;
    for (const auto& [points, literals] : Products(n))
      if ((points & ~allowed) == 0 && (points & on) != 0) implicants.push_back({points, literals});
    // An implicant inside a larger one can be dropped: the larger one covers at least the same
    // points with fewer literals. Distinct products have distinct point sets, so comparing the
    // sets is enough to skip the implicant itself.
    for (const auto& a : implicants) {
      bool prime = true;
      for (const auto& b : implicants)
        if (b.first != a.first && (a.first & ~b.first) == 0) prime = false;
      if (prime) primes_.push_back(a);
    }
    // The memo is keyed by uncovered points alone and holds for one set of primes, so it must be
    // emptied whenever primes_ changes. Results that outlive the call go to cache_.
    memo_.clear();
    const Cost c = Least(on);
    cache_.emplace(key, c);
    return c;
  }

 private:
  // Every product of n variables: its points and literals.
  const std::vector<std::pair<uint64_t, int32_t>>& Products(int32_t n) {
    // Built once per n and then reused. Even n = 0 yields one entry, the empty product, so an
    // empty list means not yet built.
    auto& out = products_[static_cast<size_t>(n)];
    if (!out.empty()) return out;
    int32_t total = 1;
    for (int32_t v = 0; v < n; ++v) total *= 3;
    // The base-3 digits of q describe a product: 0 wants the variable to be 0, 1 wants it to be 1,
    // and 2 leaves it out. With n = 2, q = 5 has digits 2 and 1: variable 0 is free and variable 1
    // must be 1, so the points are 2 and 3, the mask is 12, and there is one literal.
    for (int32_t q = 0; q < total; ++q) {
      uint64_t points = 0;
      int32_t literals = 0;
      std::vector<int32_t> digit(static_cast<size_t>(n));
      for (int32_t v = 0, r = q; v < n; ++v, r /= 3) digit[static_cast<size_t>(v)] = r % 3;
      for (int32_t v = 0; v < n; ++v) literals += digit[static_cast<size_t>(v)] != 2 ? 1 : 0;
      for (uint32_t p = 0; p < (1u << n); ++p) {
        bool in = true;
        for (int32_t v = 0; v < n; ++v) {
          const int32_t d = digit[static_cast<size_t>(v)];
          if (d != 2 && static_cast<int32_t>((p >> v) & 1u) != d) in = false;
        }
        if (in) points |= uint64_t{1} << p;
      }
      out.push_back({points, literals});
    }
    return out;
  }

  // The cheapest way to cover the given points with primes_. The recursion ends because the chosen
  // prime contains the lowest uncovered point, so the set shrinks at each step.
  Cost Least(uint64_t uncovered) {
    if (uncovered == 0) return {0, 0};
    if (const auto it = memo_.find(uncovered); it != memo_.end()) return it->second;
    // Isolates the lowest set bit: 12 (binary 1100) gives 4, which is point 2. Some prime in a
    // cover must contain this point, so branching on it alone misses no cover.
    const uint64_t low = uncovered & (~uncovered + 1);
    // Larger than a real cost here, and replaced before return: a single on point is itself an
    // implicant, so some prime contains it.
    Cost best{1 << 20, 1 << 20};
    for (const auto& [points, literals] : primes_) {
      if ((points & low) == 0) continue;
      const Cost rest = Least(uncovered & ~points);
      // Adding the same literals and product to two pairs keeps their order, so the best remainder
      // also gives the best total for this prime.
      best = std::min(best, Cost{rest.first + literals, rest.second + 1});
    }
    memo_.emplace(uncovered, best);
    return best;
  }

  // Indexed by the number of variables, 0 to 6.
  std::array<std::vector<std::pair<uint64_t, int32_t>>, 7> products_;
  std::vector<std::pair<uint64_t, int32_t>> primes_;
  std::unordered_map<uint64_t, Cost> memo_;
  std::map<std::tuple<uint64_t, uint64_t, int32_t>, Cost> cache_;
};

// What an encoding costs, worked out from the lines alone.
Cost ReferenceCost(const Machine& m, FlipFlopKind kind, int32_t bits,
                   const std::vector<uint32_t>& codes, Reference& minimise) {
  // The minimiser packs a truth table into 64 bits, so inputs and code bits together must not
  // exceed 6. The callers choose their sizes to keep to that.
  const int32_t n = m.inputCount + bits;
  const int32_t perBit = kind == FlipFlopKind::JK ? 2 : 1;
  // One table per function: first those of the flip-flops, two per code bit for JK and one
  // otherwise, then the machine outputs.
  std::vector<uint64_t> on(static_cast<size_t>(bits * perBit + m.outputCount)), care(on.size());
  for (const Transition& t : m.transitions)
    for (uint32_t input = 0; input < (1u << m.inputCount); ++input) {
      if (!t.input.Contains(input)) continue;
      const uint32_t code = codes[static_cast<size_t>(t.from)];
      // The code takes the low bits of the point and the input sits above it: with 3 code bits,
      // input 2 and code 5 give point 2 * 8 + 5 = 21. Codes that no state uses are not visited and
      // stay don't-cares.
      const uint64_t point = uint64_t{1} << (input << bits | code);
      // Without a next state the flip-flop functions stay open at this point, though the outputs
      // below may still be fixed.
      for (int32_t j = 0; j < bits && t.to != kNoState; ++j) {
        // Function 0 belongs to the highest code bit.
        const int32_t shift = bits - 1 - j;
        const bool now = (code >> shift) & 1u;
        const bool next = (codes[static_cast<size_t>(t.to)] >> shift) & 1u;
        auto set = [&](size_t f, bool value) {
          care[f] |= point;
          if (value) on[f] |= point;
        };
        if (kind == FlipFlopKind::D) set(static_cast<size_t>(j), next);
        if (kind == FlipFlopKind::T) set(static_cast<size_t>(j), next != now);
        // A JK flip-flop at 0 obeys J alone and at 1 obeys K alone, so the other input is left as
        // a don't-care. Going from 1 to 0 sets K = 1 and says nothing of J.
        if (kind == FlipFlopKind::JK) {
          if (!now) set(static_cast<size_t>(2 * j), next);
          if (now) set(static_cast<size_t>(2 * j + 1), !next);
        }
      }
      for (int32_t k = 0; k < m.outputCount; ++k) {
        if (((t.outputCare >> k) & 1u) == 0) continue;
        const size_t f = static_cast<size_t>(bits * perBit + k);
        care[f] |= point;
        if ((t.outputValue >> k) & 1u) on[f] |= point;
      }
    }
  // The functions are minimised one by one, so a product that two of them could share is counted
  // twice.
  Cost total{0, 0};
  for (size_t f = 0; f < on.size(); ++f) {
    const Cost c = minimise(on[f], care[f], n);
    total.first += c.first;
    total.second += c.second;
  }
  return total;
}

// The least (cost, code list) over every assignment.
std::pair<Cost, std::vector<uint32_t>> Exhaustive(const Machine& m, FlipFlopKind kind, int32_t bits,
                                                  int32_t reset, Reference& minimise) {
  // Places the states in index order, trying free codes in rising order. Five states on 3 bits
  // without a reset state make 8 * 7 * 6 * 5 * 4 = 6720 leaves, each priced in full, which is why
  // the machines must stay small.
  const int32_t states = m.StateCount();
  std::vector<uint32_t> codes(static_cast<size_t>(states));
  std::pair<Cost, std::vector<uint32_t>> best{{1 << 20, 0}, {}};
  uint32_t used = 0;
  auto place = [&](auto& self, int32_t s) -> void {
    if (s == states) {
      // Pairs compare by cost first and then by code list, so among equal costs the
      // lexicographically smallest list wins, the same rule the search is held to.
      best = std::min(best, {ReferenceCost(m, kind, bits, codes, minimise), codes});
      return;
    }
    for (uint32_t c = 0; c < (1u << bits); ++c) {
      if ((used >> c) & 1u) continue;
      // With a reset state, that state must take code 0 and the others must not. Without one, code
      // 0 is as free as the rest.
      if ((s == reset) != (c == 0) && reset != kNoState) continue;
      codes[static_cast<size_t>(s)] = c;
      used |= 1u << c;
      self(self, s + 1);
      // Gives the code back before the next one is tried; codes[s] needs no undoing because it is
      // overwritten.
      used &= ~(1u << c);
    }
  };
  place(place, 0);
  return best;
}

const char* KindName(FlipFlopKind kind) {
  return kind == FlipFlopKind::D ? "D" : kind == FlipFlopKind::T ? "T" : "JK";
}

// Seeded machines of 2-3 inputs against every assignment, for every kind,
// with and without a reset state, some with a spare code bit.
void CheckAgainstEveryAssignment(uint32_t seed, int32_t rounds, int32_t fewestStates,
                                 int32_t mostStates) {
  std::mt19937 random(seed);
  // Shared by the kinds and rounds so that its cache carries over; a function's cost depends on
  // its tables alone, not on the machine it came from.
  Reference minimise;
  for (const FlipFlopKind kind : {FlipFlopKind::D, FlipFlopKind::T, FlipFlopKind::JK})
    for (int32_t round = 0; round < rounds; ++round) {
      const int32_t states = fewestStates + round % (mostStates - fewestStates + 1);
      const int32_t inputs = 2 + round % 2;
      const Machine m = RandomMachine(random, states, inputs, 1 + round % 3);
      // The spare bit is limited to 4 states so that the tables still fit: round 3 of the 3-to-5
      // run has 3 states, 3 bits and 3 inputs, which is exactly 6 variables.
      const int32_t bits =
          ormelo::MinimumCodeBits(states) + (round % 5 == 3 && states <= 4 ? 1 : 0);
      EncodingOptions options;
      options.kind = kind;
      options.bits = bits;
      options.threads = 1 + round % 3;
      options.resetState = round % 2 == 0 ? kNoState : static_cast<int32_t>(random() % states);
      const auto want = Exhaustive(m, kind, bits, options.resetState, minimise);
      const auto got = FindBestEncoding(m, options);
      ASSERT_TRUE(got);
      SCOPED_TRACE(std::string(KindName(kind)) + " round " + std::to_string(round));
      EXPECT_TRUE(got->proven);
      EXPECT_EQ(Cost(got->cost.literals, got->cost.products), want.first);
      EXPECT_EQ(got->encoding.codes, want.second);
      // A proven result leaves no gap between its bound and its cost.
      EXPECT_EQ(got->lowerBound, got->cost);
      // Pricing the returned codes afresh must give the cost that the search reported for them.
      const auto again = ormelo::CostEncoding(m, got->encoding, options);
      ASSERT_TRUE(again);
      EXPECT_EQ(again->cost, got->cost);
    }
}

TEST(EncodingSearch, MatchesEveryAssignmentOnSmallMachines) {
  // The rounds count per flip-flop kind, so this makes 48 machines.
  CheckAgainstEveryAssignment(14, 16, 3, 5);
}

TEST(SlowEncodingSearch, MatchesEveryAssignmentOnSixStates) {
  // Six states need 3 bits, which gives 8!/2! = 20160 assignments to price per machine without a
  // reset state.
  CheckAgainstEveryAssignment(41, 6, 6, 6);
}

// The general search and the one-input fast path agree on cost and codes.
void CheckAgainstFastPath(uint32_t seed, int32_t rounds) {
  std::mt19937 random(seed);
  for (int32_t round = 0; round < rounds; ++round) {
    // Cycles through 6, 7 and 8 states; 8 is the most that the fixed arrays of OneInputMachine and
    // Answer hold.
    const int32_t states = 6 + round % 3;
    fast_path::OneInputMachine old;
    old.states = states;
    old.outputs = static_cast<int32_t>(random() % 3);
    Machine m;
    m.inputCount = 1;
    m.outputCount = old.outputs;
    for (int32_t s = 0; s < states; ++s) m.stateNames.push_back(std::to_string(s));
    for (int32_t s = 0; s < states; ++s)
      for (uint32_t u = 0; u < 2; ++u) {
        const bool open = random() % 8 == 0;
        const int32_t next =
            open ? -1 : static_cast<int32_t>(random() % static_cast<uint32_t>(states));
        // With 2 outputs this draws 0 to 3, and with none it gives 0. The value below is masked by
        // care because % binds tighter than &.
        const auto care = static_cast<uint16_t>(random() % (1u << old.outputs));
        const auto value = static_cast<uint16_t>(random() % (1u << old.outputs) & care);
        old.next[u][s] = next;
        old.care[u][s] = care;
        old.value[u][s] = value;
        // An entry that fixes neither next state nor outputs says nothing, so the general machine
        // gets no line for it, while the fast path holds it as open.
        if (next < 0 && care == 0) continue;
        Transition t;
        t.input = InputCube{u, 1};
        t.from = s;
        t.to = next < 0 ? kNoState : next;
        t.outputCare = care;
        t.outputValue = value;
        m.transitions.push_back(t);
      }
    const FlipFlopKind kind = round % 3 == 0   ? FlipFlopKind::D
                              : round % 3 == 1 ? FlipFlopKind::T
                                               : FlipFlopKind::JK;
    const int32_t reset =
        round % 4 == 1 ? static_cast<int32_t>(random() % static_cast<uint32_t>(states)) : -1;
    const fast_path::Answer want = fast_path::Solve(old, kind, reset);
    EncodingOptions options;
    options.kind = kind;
    options.resetState = reset;
    options.threads = 1;
    const auto got = FindBestEncoding(m, options);
    ASSERT_TRUE(got);
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_TRUE(got->proven);
    ASSERT_EQ(got->cost, (SopCost{want.literals, want.products}));
    // The fast path's code array has 8 slots whatever the number of states, so just the first ones
    // are compared.
    ASSERT_EQ(got->encoding.codes,
              std::vector<uint32_t>(want.codes.begin(), want.codes.begin() + states));
  }
}

TEST(EncodingSearch, MatchesTheOneInputFastPath) { CheckAgainstFastPath(15, 500); }

TEST(SlowEncodingSearch, MatchesTheOneInputFastPathOnThousands) { CheckAgainstFastPath(16, 3000); }

// Proven or cut by its effort, the search gives the same result on any
// thread count.
TEST(EncodingSearch, ResultIsTheSameOnAnyThreadCount) {
  std::mt19937 random(4);
  struct Case {
    int32_t states, inputs;
    FlipFlopKind kind;
    int32_t reset;
    int64_t effort;
  };
  // The first three cases have the effort to finish and must be proven; the others are cut by an
  // effort of 1 or 2. The sizes run up to 70 states, which need 7 code bits.
  const Case cases[] = {{7, 2, FlipFlopKind::D, kNoState, ormelo::kDefaultEffort},
                        {7, 2, FlipFlopKind::T, 3, ormelo::kDefaultEffort},
                        {7, 2, FlipFlopKind::JK, kNoState, ormelo::kDefaultEffort},
                        {12, 2, FlipFlopKind::D, kNoState, 1},
                        {14, 3, FlipFlopKind::T, 2, 2},
                        {24, 3, FlipFlopKind::D, kNoState, 1},
                        {70, 2, FlipFlopKind::D, kNoState, 1}};
  for (const Case& c : cases) {
    const Machine m = RandomMachine(random, c.states, c.inputs, 2);
    SCOPED_TRACE(std::to_string(c.states) + " states, effort " + std::to_string(c.effort));
    EncodingOptions options;
    options.kind = c.kind;
    options.resetState = c.reset;
    options.effort = c.effort;
    // The single-threaded run is the baseline that the runs on 3 and 8 threads must match.
    options.threads = 1;
    const auto one = FindBestEncoding(m, options);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->proven, c.effort == ormelo::kDefaultEffort);
    if (c.effort != ormelo::kDefaultEffort) {
      EXPECT_EQ(one->stoppedBy, ormelo::StoppedBy::Effort);
    }
    for (const int32_t threads : {3, 8}) {
      options.threads = threads;
      const auto other = FindBestEncoding(m, options);
      ASSERT_TRUE(other);
      EXPECT_EQ(other->encoding, one->encoding) << threads << " threads";
      EXPECT_EQ(other->cost, one->cost);
      EXPECT_EQ(other->lowerBound, one->lowerBound);
      EXPECT_EQ(other->proven, one->proven);
    }
  }
}

// Past 16 states only the local search runs: with walks that settle and
// kicks between rounds, its result too is the same on any thread count.
TEST(SlowEncodingSearch, LocalSearchIsTheSameOnAnyThreadCount) {
  std::mt19937 random(21);
  const Machine m = RandomMachine(random, 18, 1, 2);
  EncodingOptions options;
  options.effort = 600;
  options.threads = 1;
  const auto one = FindBestEncoding(m, options);
  ASSERT_TRUE(one);
  for (const int32_t threads : {3, 8}) {
    options.threads = threads;
    const auto other = FindBestEncoding(m, options);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->encoding, one->encoding) << threads << " threads";
    EXPECT_EQ(other->cost, one->cost);
  }
}

// Cut at any point, the search never calls its result proven and never
// gives a bound above the optimum; stopped before it starts, it still has
// the bound of its first step.
TEST(SlowEncodingSearch, CutSearchBoundsTheOptimumFromBelow) {
  std::mt19937 random(9);
  for (int32_t round = 0; round < 4; ++round) {
    const Machine m = RandomMachine(random, 8 + round % 2, 2, 2);
    EncodingOptions options;
    options.kind = round % 2 == 0 ? FlipFlopKind::D : FlipFlopKind::JK;
    options.threads = 2;
    // The uncut, proven run supplies the optimum that the cut runs are measured against.
    const auto full = FindBestEncoding(m, options);
    ASSERT_TRUE(full);
    ASSERT_TRUE(full->proven);
    SCOPED_TRACE("round " + std::to_string(round));
    for (const int64_t effort : {1, 4}) {
      options.effort = effort;
      const auto cut = FindBestEncoding(m, options);
      ASSERT_TRUE(cut);
      EXPECT_LE(cut->lowerBound, full->cost) << "effort " << effort;
      EXPECT_GE(cut->cost, full->cost);
      // A small effort may still be enough to finish, so being unproven is demanded only when
      // something stopped the search. If it did finish, it must reach the same encoding as the
      // full run.
      if (cut->stoppedBy != ormelo::StoppedBy::Nothing) {
        EXPECT_FALSE(cut->proven);
      }
      if (cut->proven) {
        EXPECT_EQ(cut->encoding, full->encoding);
      }
    }
    // The flag is set before the call, and the effort goes back to its default so that the
    // reported reason must be the interrupt and not the effort.
    std::atomic<bool> stop{true};
    options.effort = ormelo::kDefaultEffort;
    options.stop = &stop;
    const auto stopped = FindBestEncoding(m, options);
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(stopped->proven);
    EXPECT_EQ(stopped->stoppedBy, ormelo::StoppedBy::Interrupt);
    EXPECT_GT(stopped->lowerBound, SopCost{});
    EXPECT_LE(stopped->lowerBound, full->cost);
  }
}

// The local search ends where no swap of two codes makes it cheaper.
TEST(SlowEncodingSearch, LocalSearchEndsAtALocalOptimum) {
  std::mt19937 random(12);
  const Machine m = RandomMachine(random, 20, 2, 2);
  EncodingOptions options;
  options.effort = 400;
  const auto r = FindBestEncoding(m, options);
  ASSERT_TRUE(r);
  // Tries the 190 pairs of the 20 states. Moving a state to one of the unused codes is not tried,
  // so the optimum checked here is one with respect to swaps.
  for (size_t a = 0; a < r->encoding.codes.size(); ++a)
    for (size_t b = a + 1; b < r->encoding.codes.size(); ++b) {
      Encoding swapped = r->encoding;
      std::swap(swapped.codes[a], swapped.codes[b]);
      const auto other = ormelo::CostEncoding(m, swapped, options);
      ASSERT_TRUE(other);
      EXPECT_GE(other->cost, r->cost) << "swapping " << a << " and " << b;
    }
}

// Lines that overlap merge: one that gives only outputs keeps the next
// state the other gives.
TEST(EncodingSearch, OverlappingLineWithoutNextStateKeepsTheOther) {
  Machine m;
  m.inputCount = 2;
  m.outputCount = 1;
  m.stateNames = {"a", "b", "c", "d", "e"};
  for (int32_t s = 0; s < 5; ++s) {
    for (uint32_t u = 0; u < 2; ++u) {
      Transition go;
      go.input = InputCube{u, 1};
      go.from = s;
      // State 4 with input 1 goes to (4 + 1 + 1) % 5 = 1.
      go.to = (s + 1 + static_cast<int32_t>(u)) % 5;
      m.transitions.push_back(go);
    }
    Transition say;
    // With no care bits this cube matches both inputs, so it overlaps both lines above. It sets no
    // next state, and theirs must survive the merge.
    say.input = InputCube{0, 0};
    say.from = s;
    say.outputCare = 1;
    say.outputValue = static_cast<uint64_t>(s % 2);
    m.transitions.push_back(say);
  }
  for (const FlipFlopKind kind : {FlipFlopKind::D, FlipFlopKind::JK}) {
    EncodingOptions options;
    options.kind = kind;
    const auto r = FindBestEncoding(m, options);  // checks itself against the lines
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->proven);
  }
}

// Stopped early, by its effort or from outside, the search still returns an
// encoding that implements the machine (FindBestEncoding checks it) and a
// bound no greater than its cost.
TEST(EncodingSearch, StoppedSearchReportsBestAndBound) {
  std::mt19937 random(7);
  struct Case {
    int32_t states, inputs, outputs;
    int64_t effort;
    bool stopAtOnce;
    ormelo::CostFigure figure;
  };
  using ormelo::CostFigure;
  // The cap of 8 passed to RandomMachine below keeps the 13- and 14-input machines to at most 9
  // lines per state. The second case has its stop flag set from the start, the others run out of
  // effort.
  const Case cases[] = {
      {14, 3, 3, 2, false, CostFigure::Literals}, {12, 2, 2, 100, true, CostFigure::Literals},
      {40, 4, 3, 1, false, CostFigure::Literals}, {24, 13, 2, 1, false, CostFigure::Literals},
      {20, 3, 4, 1, false, CostFigure::PlaTerms}, {30, 14, 3, 1, false, CostFigure::PlaTerms}};
  for (const Case& c : cases) {
    const Machine m = RandomMachine(random, c.states, c.inputs, c.outputs, 8);
    std::atomic<bool> stop{c.stopAtOnce};
    EncodingOptions options;
    options.effort = c.effort;
    options.threads = 2;
    options.stop = &stop;
    options.figure = c.figure;
    int32_t reports = 0;
    options.progress = [&](const ormelo::EncodingProgress& p) {
      ++reports;
      // The bound must not pass the best cost in a progress report either, not just in the final
      // result.
      EXPECT_LE(p.lowerBound, p.best);
    };
    const auto r = FindBestEncoding(m, options);
    ASSERT_TRUE(r);
    SCOPED_TRACE(std::to_string(c.states) + " states");
    EXPECT_FALSE(r->proven);
    EXPECT_LE(r->lowerBound, r->cost);
    EXPECT_TRUE(ormelo::IsValidEncoding(m, r->encoding));
    EXPECT_EQ(r->plaTerms, static_cast<int32_t>(r->pla.rows.size()));
    // Exact minimisation is expected up to 16 variables: 40 states with 4 inputs need 6 + 4 = 10,
    // while 24 states with 13 inputs need 5 + 13 = 18.
    EXPECT_EQ(r->exactMinimisation, c.inputs + r->encoding.bits <= 16);
  }
}

// A cube-dense machine: many overlapping three-literal lines over 32 inputs
// and 64 outputs, the outputs a function of the state alone so the lines
// agree.
Machine CubeDenseMachine(std::mt19937& random, int32_t states, int32_t lines) {
  Machine m;
  m.inputCount = 32;
  m.outputCount = 64;
  for (int32_t s = 0; s < states; ++s) m.stateNames.push_back(std::to_string(s));
  for (int32_t l = 0; l < lines; ++l) {
    Transition t;
    for (int32_t k = 0; k < 3; ++k) {
      const uint32_t bit = 1u << (random() % 32);
      t.input.care |= bit;
      // Clears the bit before setting it, so when a bit is drawn twice the later value stands and
      // the cube has fewer literals.
      t.input.value = (t.input.value & ~bit) | (random() % 2 == 0 ? bit : 0);
    }
    t.from = static_cast<int32_t>(random() % static_cast<uint32_t>(states));
    // The next state depends on the state alone, so overlapping lines cannot disagree on it.
    t.to = (t.from + 1) % states;
    for (int32_t k = 0; k < 64; ++k) {
      if (random() % 2 == 0) continue;
      t.outputCare |= uint64_t{1} << k;
      // True just where the remainder by 3 is 1: state 1 gives 7 % 3 = 1 for output 0, so a 1, and
      // 8 % 3 = 2 for output 1, so a 0. The random draw decides whether a line mentions the
      // output, not what value it has.
      if ((t.from * 7 + k) % 3 % 2 != 0) t.outputValue |= uint64_t{1} << k;
    }
    m.transitions.push_back(t);
  }
  return m;
}

// Stopped at once, as Ctrl-C would, a cube-dense machine still gives at
// once a result that implements it (FindBestEncoding checks that): the
// complements and covers after the search give up too.
TEST(EncodingSearch, CubeDenseMachineStopsAndStillImplements) {
  std::mt19937 random(32);
  const Machine m = CubeDenseMachine(random, 4, 300);
  std::atomic<bool> stop{true};
  EncodingOptions options;
  options.threads = 2;
  options.stop = &stop;
  const auto r = FindBestEncoding(m, options);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->proven);
  EXPECT_EQ(r->stoppedBy, ormelo::StoppedBy::Interrupt);
  // 32 inputs and 2 code bits are far beyond the 16 variables up to which exact minimisation is
  // expected.
  EXPECT_FALSE(r->exactMinimisation);
  EXPECT_EQ(r->plaTerms, static_cast<int32_t>(r->pla.rows.size()));
}

// Machines where every encoding ties: the search must still end fast, with
// the smallest code list.
TEST(EncodingSearch, SettlesMassiveTies) {
  // With 12 states on 4 bits, JK has 16!/4!, about 870 billion, code lists of equal cost, so a
  // search that visited the ties one by one would not end in useful time.
  for (const int32_t states : {1, 2, 9, 12}) {
    Machine m;
    for (int32_t s = 0; s < states; ++s) m.stateNames.push_back(std::to_string(s));
    Transition t;
    t.input = InputCube{1, 1};
    // Staying in state 0: every encoding ties for JK, and for D every one
    // that gives state 0 the code 0 (a constant 1 costs a product).
    t.to = 0;
    m.transitions.push_back(t);
    for (const FlipFlopKind kind : {FlipFlopKind::D, FlipFlopKind::JK}) {
      EncodingOptions options;
      options.kind = kind;
      const auto r = FindBestEncoding(m, options);
      ASSERT_TRUE(r);
      EXPECT_TRUE(r->proven);
      // Codes 0, 1, 2 and so on in state order are the smallest list of distinct codes, and they
      // also give state 0 the code 0 that D needs.
      std::vector<uint32_t> smallest(static_cast<size_t>(states));
      for (int32_t s = 0; s < states; ++s)
        smallest[static_cast<size_t>(s)] = static_cast<uint32_t>(s);
      // One cared point makes every function a constant.
      EXPECT_EQ(r->cost, SopCost{});
      EXPECT_EQ(r->encoding.codes, smallest);
    }
  }
}

// More optimal encodings than the first pass keeps: the smallest code list
// must come from the second pass, not from the ties that were kept. Every
// state goes to the last one, so that one must have code 0, and the other
// states are coded most lines first, the reverse of their order: the tie
// that gives the smallest code list comes long after the list is full.
TEST(EncodingSearch, TooManyTiesAreSettledInFull) {
  Machine m;
  m.inputCount = 3;
  const int32_t states = 7;
  for (int32_t s = 0; s < states; ++s) m.stateNames.push_back(std::to_string(s));
  for (int32_t s = 0; s < states; ++s)
    for (int32_t k = 0; k < std::min(s + 1, states - 1); ++k) {
      // State s gets s + 1 lines, with states 5 and 6 both at six. The cubes fix all three inputs,
      // so the lines of a state do not overlap.
      Transition t;
      t.input = InputCube{static_cast<uint32_t>(k), 7};
      t.from = s;
      t.to = states - 1;
      m.transitions.push_back(t);
    }
  std::vector<uint32_t> smallest;
  // The last state holds code 0, so the others take the smallest codes left in order: 1, 2, 3, 4,
  // 5, 6, 0.
  for (int32_t s = 1; s < states; ++s) smallest.push_back(static_cast<uint32_t>(s));
  smallest.push_back(0);
  for (const int32_t threads : {1, 3}) {
    EncodingOptions options;
    options.threads = threads;
    options.bits = 4;  // 16 codes for 7 states: 150150 ties
    const auto r = FindBestEncoding(m, options);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->proven);
    EXPECT_EQ(r->cost, SopCost{});
    EXPECT_EQ(r->encoding.codes, smallest) << threads << " threads";
  }
}

// The truth tables of a whole encoding hold the points of the cubes, on
// machines whose lines leave inputs free.
TEST(MachineFunctions, OnOffTablesHoldThePointsOfTheCubes) {
  std::mt19937 random(41);
  for (int i = 0; i < 60; ++i) {
    const int32_t inputs = 1 + static_cast<int32_t>(random() % 5);
    const int32_t states = 2 + static_cast<int32_t>(random() % 9);
    const Machine m = RandomMachine(random, states, inputs, static_cast<int32_t>(random() % 3));
    const int32_t bits = ormelo::MinimumCodeBits(states) + static_cast<int32_t>(random() % 2);
    // Shuffling the full list of codes and keeping the first ones gives distinct random codes,
    // with the unused ones scattered among them.
    std::vector<uint32_t> codes(1u << bits);
    for (uint32_t c = 0; c < codes.size(); ++c) codes[c] = c;
    std::shuffle(codes.begin(), codes.end(), random);
    codes.resize(static_cast<size_t>(states));
    for (const FlipFlopKind kind : {FlipFlopKind::D, FlipFlopKind::T, FlipFlopKind::JK}) {
      const ormelo::MachineFunctions mf(m, kind, bits,
                                        ormelo::MachineFunctions::Use::WholeEncodings);
      std::vector<ormelo::TruthTable> tables;
      mf.OnOffTables(codes, tables);
      ASSERT_EQ(static_cast<int32_t>(tables.size()), mf.FunctionCount());
      std::vector<ormelo::Cube> on, off;
      for (int32_t f = 0; f < mf.FunctionCount(); ++f) {
        mf.Cubes(codes, f, on, off);
        const ormelo::TruthTable& t = tables[static_cast<size_t>(f)];
        // At most 5 inputs and 5 code bits, so no more than 1024 points per function.
        for (uint64_t p = 0; p < t.Points(); ++p) {
          const auto in = [p](const std::vector<ormelo::Cube>& cubes) {
            return std::any_of(cubes.begin(), cubes.end(),
                               [p](const ormelo::Cube& c) { return c.Contains(p); });
          };
          ASSERT_EQ(t.IsOn(p), in(on)) << i << " " << mf.Name(f) << " point " << p;
          // A point that lies in both on and off cubes counts as on, so the off table is checked
          // with the on points taken out. A point in neither list must be neither on nor off.
          ASSERT_EQ(t.IsOff(p), in(off) && !in(on)) << i << " " << mf.Name(f) << " point " << p;
        }
      }
    }
  }
}

TEST(EncodingSearch, RefusesWhatItCannotEncode) {
  std::mt19937 random(3);
  const Machine m = RandomMachine(random, 5, 2, 1);
  EncodingOptions options;
  // Two bits give 4 codes, too few for 5 states.
  options.bits = 2;
  EXPECT_FALSE(FindBestEncoding(m, options));
  // Nine bits would have room enough, but a width that large is refused.
  options.bits = 9;
  EXPECT_FALSE(FindBestEncoding(m, options));
  options.bits = 0;
  // The states run from 0 to 4, so 5 names none of them.
  options.resetState = 5;
  EXPECT_FALSE(FindBestEncoding(m, options));
  // A machine without states has nothing to encode.
  EXPECT_FALSE(FindBestEncoding(Machine{}, {}));
  options.resetState = 2;
  // Refused because the reset state 2 has code 3 instead of 0. The next list repeats code 4, and
  // the last one mends both, with distinct codes and 0 for state 2, so it is accepted.
  EXPECT_FALSE(ormelo::CostEncoding(m, Encoding{3, {1, 2, 3, 4, 5}}, options));
  EXPECT_FALSE(ormelo::CostEncoding(m, Encoding{3, {1, 2, 0, 4, 4}}, options));
  EXPECT_TRUE(ormelo::CostEncoding(m, Encoding{3, {1, 2, 0, 4, 5}}, options));
}

}  // namespace

#include "optimum/general/lower_bounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "io/kiss2_reader.h"
#include "logic/exact.h"
#include "optimum/encoding_search.h"
#include "optimum/general/machine_functions.h"
#include "optimum/general/search_internal.h"

namespace {

using ormelo::FlipFlopKind;
using ormelo::kNoState;
using ormelo::Machine;
using ormelo::MachineFunctions;
using ormelo::SopCost;
using ormelo::Transition;
using ormelo::TruthTable;
using ormelo::detail::CostFloors;
using ormelo::detail::CoverWitnesses;
using ormelo::detail::Evaluator;
using ormelo::detail::SearchContext;

// Each state's inputs split on its first few input bits, so lines are
// cubes of several sizes that never overlap; outputs 0, 1 or open.
Machine SplitMachine(std::mt19937& random, int32_t states, int32_t inputs, int32_t outputs) {
  Machine m;
  m.inputCount = inputs;
  m.outputCount = outputs;
  for (int32_t s = 0; s < states; ++s) m.stateNames.push_back(std::to_string(s));
  for (int32_t s = 0; s < states; ++s) {
    const auto split = static_cast<int32_t>(random() % static_cast<uint32_t>(inputs + 1));
    for (uint32_t v = 0; v < (1u << split); ++v) {
      Transition t;
      t.input.care = (1u << split) - 1;
      t.input.value = v;
      t.from = s;
      t.to = random() % 8 == 0 ? kNoState
                               : static_cast<int32_t>(random() % static_cast<uint32_t>(states));
      for (int32_t k = 0; k < outputs; ++k) {
        if (random() % 4 == 0) continue;
        t.outputCare |= uint64_t{1} << k;
        if (random() % 2) t.outputValue |= uint64_t{1} << k;
      }
      m.transitions.push_back(t);
    }
  }
  return m;
}

// Every function's exact cost under codes is at least its floor, literals
// and products each, and the next-state functions' sum at least theirs;
// so with the codes of the first states of the order only.
// outputsRaised counts the parts the outputs' floors under partial codes
// raised.
void ExpectAboveFloors(const MachineFunctions& mf, const CostFloors& floors,
                       const std::vector<int32_t>& order, const std::vector<uint32_t>& codes,
                       int64_t& outputsRaised) {
  std::vector<TruthTable> tables;
  mf.Tables(codes, tables);
  std::vector<SopCost> costs;
  SopCost next, all;
  for (int32_t f = 0; f < mf.FunctionCount(); ++f) {
    costs.push_back(ormelo::ExactMinimumCost(tables[static_cast<size_t>(f)]));
    const SopCost floor = floors.PerFunction()[static_cast<size_t>(f)];
    EXPECT_GE(costs.back().literals, floor.literals) << mf.Name(f);
    EXPECT_GE(costs.back().products, floor.products) << mf.Name(f);
    if (f < mf.NextStateCount()) next += costs.back();
    all += costs.back();
  }
  EXPECT_GE(next.literals, floors.NextStateFloor().literals);
  EXPECT_GE(next.products, floors.NextStateFloor().products);
  // From the exact minima under the codes given so far, as the search has
  // them: raised, each stays at or below its cost in the search's order
  // (literals, then products), and so does their sum.
  std::vector<uint32_t> partial(codes.size(), ormelo::kNoCode);
  for (int32_t depth = 0; depth <= mf.States(); ++depth) {
    if (depth > 0) {
      const auto s = static_cast<size_t>(order[static_cast<size_t>(depth) - 1]);
      partial[s] = codes[s];
    }
    mf.Tables(partial, tables);
    std::vector<SopCost> parts;
    for (const TruthTable& t : tables) parts.push_back(ormelo::ExactMinimumCost(t));
    // With work, the outputs' floors under the codes so far as well.
    std::vector<SopCost> plain = parts;
    floors.Raise(partial, depth, plain);
    int64_t work = 0;
    const SopCost raised = floors.Raise(partial, depth, parts, &work);
    for (size_t f = 0; f < costs.size(); ++f) {
      EXPECT_LE(parts[f], costs[f]) << mf.Name(static_cast<int32_t>(f)) << " at depth " << depth;
      outputsRaised += parts[f] > plain[f] ? 1 : 0;
    }
    EXPECT_LE(raised, all) << "depth " << depth;
  }
}

// Seeded machines against every encoding of their codes (a sample where
// there are many): no cover beats a floor, and the floors are not all zero.
TEST(CostFloors, NoEncodingCostsLessThanAFloor) {
  std::mt19937 random(24);
  int32_t raised = 0;
  int64_t outputsRaised = 0;
  for (int32_t round = 0; round < 24; ++round) {
    const int32_t states = 3 + round % 4;
    const int32_t inputs = 1 + round % 4;
    const Machine m = SplitMachine(random, states, inputs, 1 + round % 3);
    const int32_t bits = ormelo::MinimumCodeBits(states) + (round % 6 == 5 ? 1 : 0);
    const MachineFunctions mf(m, static_cast<FlipFlopKind>(round % 3), bits);
    std::vector<int32_t> order(static_cast<size_t>(states));
    for (int32_t s = 0; s < states; ++s) order[static_cast<size_t>(s)] = s;
    std::shuffle(order.begin(), order.end(), random);
    // Some with fewer inputs read and a small budget, so inputs are held.
    ormelo::detail::FloorLimits limits;
    if (round % 4 == 3) limits = {std::max(1, inputs - 2), int64_t{1} << 14};
    const CostFloors floors(mf, order, 2, {}, limits);
    EXPECT_GT(floors.Work(), 0);
    for (const SopCost& c : floors.PerFunction()) raised += c.literals > 0 ? 1 : 0;
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<uint32_t> codes(1u << bits);
    for (uint32_t c = 0; c < codes.size(); ++c) codes[c] = c;
    for (int32_t trial = 0; trial < 300; ++trial) {
      std::shuffle(codes.begin(), codes.end(), random);
      ExpectAboveFloors(mf, floors, order,
                        std::vector<uint32_t>(codes.begin(), codes.begin() + states),
                        outputsRaised);
    }
  }
  EXPECT_GT(raised, 10);
  EXPECT_GT(outputsRaised, 100);
}

// Past 64 states the outputs' floors read those of most lines and count
// the others' codes as unused: still below every encoding, not all zero.
TEST(CostFloors, PastSixtyFourStatesBelowEveryEncoding) {
  std::mt19937 random(70);
  const Machine m = SplitMachine(random, 70, 3, 2);
  const MachineFunctions mf(m, FlipFlopKind::D, 7);
  const CostFloors floors(mf, {}, 2);
  SopCost sum;
  for (const SopCost& c : floors.PerFunction()) sum += c;
  EXPECT_GT(sum.literals, 0);
  std::vector<uint32_t> codes(128);
  std::iota(codes.begin(), codes.end(), 0u);
  std::vector<TruthTable> tables;
  for (int32_t trial = 0; trial < 10; ++trial) {
    std::shuffle(codes.begin(), codes.end(), random);
    mf.Tables(std::vector<uint32_t>(codes.begin(), codes.begin() + 70), tables);
    for (int32_t f = mf.NextStateCount(); f < mf.FunctionCount(); ++f) {
      const SopCost cost = ormelo::ExactMinimumCost(tables[static_cast<size_t>(f)]);
      EXPECT_GE(cost.literals, floors.PerFunction()[static_cast<size_t>(f)].literals);
      EXPECT_GE(cost.products, floors.PerFunction()[static_cast<size_t>(f)].products);
    }
  }
}

// Machines whose optimum the search proves: the floors stay at or below
// each function of it.
TEST(CostFloors, BelowProvenOptima) {
  struct Case {
    const char* file;
    FlipFlopKind kind;
  };
  const Case cases[] = {{"ex6.kiss2", FlipFlopKind::D},
                        {"ex6.kiss2", FlipFlopKind::JK},
                        {"detector.kiss2", FlipFlopKind::T},
                        {"two_inputs.kiss2", FlipFlopKind::D},
                        {"mergeable.kiss2", FlipFlopKind::D}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Machine m = ormelo::ReadKiss2File(std::string(ORMELO_TEST_DATA) + "/" + c.file,
                                            ormelo::kKiss2ModelLimits)
                          .machine;
    ormelo::EncodingOptions options;
    options.kind = c.kind;
    options.threads = 2;
    const auto best = ormelo::FindBestEncoding(m, options);
    ASSERT_TRUE(best);
    ASSERT_TRUE(best->proven);
    const MachineFunctions mf(m, c.kind, best->encoding.bits);
    const CostFloors floors(mf, {}, 2);
    SopCost sum;
    for (const SopCost& f : floors.PerFunction()) sum += f;
    EXPECT_LE(sum.literals, best->cost.literals);
    EXPECT_LE(sum.products, best->cost.products);
    std::vector<int32_t> order(static_cast<size_t>(mf.States()));
    for (int32_t s = 0; s < mf.States(); ++s) order[static_cast<size_t>(s)] = s;
    int64_t outputsRaised = 0;
    ExpectAboveFloors(mf, floors, order, best->encoding.codes, outputsRaised);
  }
}

// A part of fewer literals but more products than a floor may stand below
// a cost equal to the floor: raised, it takes the floor whole, never the
// floor's literals with its own products.
TEST(CostFloors, RaisesInTheSearchOrder) {
  const Machine m =
      ormelo::ReadKiss2File(std::string(ORMELO_TEST_DATA) + "/ex6.kiss2", ormelo::kKiss2ModelLimits)
          .machine;
  const MachineFunctions mf(m, FlipFlopKind::D, 3);
  const CostFloors floors(mf, {}, 1);
  std::vector<SopCost> parts;
  for (const SopCost& f : floors.PerFunction())
    parts.push_back(f.literals > 0 ? SopCost{f.literals - 1, f.products + 5} : f);
  floors.Raise(std::vector<uint32_t>(static_cast<size_t>(mf.States()), ormelo::kNoCode), 0, parts);
  EXPECT_EQ(parts, floors.PerFunction());
}

// A parent's minimum cover that still fits its child's function gives the
// child's cost unminimised: along seeded chains of codes, of one to three
// table words, every function's part is what full minimisation gives, and
// the children hold many of their parents' covers.
TEST(EvaluatorBound, ParentsCoversGiveTheExactMinima) {
  std::mt19937 random(6);
  int64_t taken = 0;  // covers the child has from its parent
  for (int32_t round = 0; round < 30; ++round) {
    const int32_t states = 4 + round % 6;
    const int32_t inputs = 1 + round % 5;
    const Machine m = SplitMachine(random, states, inputs, 1 + round % 3);
    const int32_t bits = ormelo::MinimumCodeBits(states) + (round % 5 == 4 ? 1 : 0);
    const MachineFunctions mf(m, static_cast<FlipFlopKind>(round % 3), bits);
    SearchContext context;
    context.functions = &mf;
    Evaluator withCovers(context), plain(context);
    const bool dual = round % 2 == 0;
    const std::vector<SopCost> base(static_cast<size_t>(mf.FunctionCount()), SopCost{});
    std::vector<uint32_t> free(1u << bits);
    std::iota(free.begin(), free.end(), 0u);
    std::vector<int32_t> order(static_cast<size_t>(states));
    std::iota(order.begin(), order.end(), 0);
    for (int32_t chain = 0; chain < 12; ++chain) {
      std::shuffle(free.begin(), free.end(), random);
      std::shuffle(order.begin(), order.end(), random);
      std::vector<uint32_t> codes(static_cast<size_t>(states), ormelo::kNoCode);
      CoverWitnesses parent, child;
      for (size_t k = 0; k < order.size(); ++k) {
        codes[static_cast<size_t>(order[k])] = free[k];
        std::vector<SopCost> parts, expected;
        const SopCost got =
            withCovers.Bound(codes, ormelo::detail::kNoCost, dual, base, parts, parent, child);
        const SopCost want = plain.Bound(codes, ormelo::detail::kNoCost, dual, base, expected);
        ASSERT_EQ(parts, expected) << "round " << round << ", chain " << chain << ", depth " << k;
        ASSERT_EQ(got, want);
        for (size_t slot = 0; slot < child.costs.size() && slot < parent.costs.size(); ++slot) {
          const auto from = static_cast<std::ptrdiff_t>(slot * child.words);
          taken += parent.costs[slot] != ormelo::detail::kNoCost &&
                           child.costs[slot] == parent.costs[slot] &&
                           std::equal(child.masks.begin() + from,
                                      child.masks.begin() + from +
                                          static_cast<std::ptrdiff_t>(child.words),
                                      parent.masks.begin() + from)
                       ? 1
                       : 0;
        }
        parent = std::move(child);
      }
    }
  }
  EXPECT_GT(taken, 1000);
}

}  // namespace

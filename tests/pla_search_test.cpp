// The search under the PLA figure against every assignment on small
// machines, and against the codes of its literal start on larger ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "optimum/encoding_search.h"
#include "optimum/general/pla_search.h"

namespace {

using ormelo::Encoding;
using ormelo::EncodingOptions;
using ormelo::EncodingResult;
using ormelo::FlipFlopKind;
using ormelo::kNoState;
using ormelo::Machine;
using ormelo::Transition;

// Random lines, one input cube per line, some next states and outputs open.
Machine RandomMachine(std::mt19937& random, int32_t states, int32_t inputs, int32_t outputs) {
  Machine m;
  m.inputCount = inputs;
  m.outputCount = outputs;
  for (int32_t s = 0; s < states; ++s) m.stateNames.push_back(std::to_string(s));
  for (int32_t s = 0; s < states; ++s)
    for (uint32_t p = 0; p < (1u << inputs); ++p) {
      if (random() % 6 == 0) continue;
      Transition t;
      t.input = ormelo::InputCube{p, (1u << inputs) - 1};
      t.from = s;
      t.to = random() % 8 == 0 ? kNoState : static_cast<int32_t>(random() % states);
      for (int32_t k = 0; k < outputs; ++k) {
        if (random() % 6 == 0) continue;
        t.outputCare |= uint64_t{1} << k;
        if (random() % 2) t.outputValue |= uint64_t{1} << k;
      }
      m.transitions.push_back(t);
    }
  return m;
}

int32_t InputLiterals(const EncodingResult& r) {
  int32_t n = 0;
  for (const ormelo::PlaRow& row : r.pla.rows) n += row.input.Literals();
  return n;
}

// The fewest rows (then input literals) of every assignment, and the
// smallest code list that has them.
std::tuple<int32_t, int32_t, std::vector<uint32_t>> Exhaustive(const Machine& m,
                                                               const EncodingOptions& options) {
  std::tuple<int32_t, int32_t, std::vector<uint32_t>> best{INT32_MAX, INT32_MAX, {}};
  std::vector<uint32_t> codes(static_cast<size_t>(m.StateCount()));
  uint32_t used = 0;
  auto place = [&](auto& self, int32_t s) -> void {
    if (s == m.StateCount()) {
      const auto r = ormelo::CostEncoding(m, Encoding{options.bits, codes}, options);
      ASSERT_TRUE(r);
      best = std::min(best, {r->plaTerms, InputLiterals(*r), codes});
      return;
    }
    for (uint32_t c = 0; c < (1u << options.bits); ++c) {
      if ((used >> c) & 1u) continue;
      if (options.resetState != kNoState && (s == options.resetState) != (c == 0)) continue;
      codes[static_cast<size_t>(s)] = c;
      used |= 1u << c;
      self(self, s + 1);
      used &= ~(1u << c);
    }
  };
  place(place, 0);
  return best;
}

// Proven on every thread count: the fewest rows of all, its bound, and the
// smallest code list among the encodings with the fewest rows and literals.
TEST(PlaSearch, ProvesTheFewestRowsOfEveryAssignment) {
  std::mt19937 random(25);
  const FlipFlopKind kinds[] = {FlipFlopKind::D, FlipFlopKind::T, FlipFlopKind::JK};
  for (int32_t round = 0; round < 18; ++round) {
    const int32_t states = 2 + round % 3;
    const Machine m = RandomMachine(random, states, 1 + round % 3, 1 + round % 2);
    EncodingOptions options;
    options.kind = kinds[round % 3];
    options.bits = ormelo::MinimumCodeBits(states) + (states > 2 && round % 2 == 1 ? 1 : 0);
    options.resetState = round % 4 == 1 ? static_cast<int32_t>(random() % states) : kNoState;
    options.figure = ormelo::CostFigure::PlaTerms;
    SCOPED_TRACE("round " + std::to_string(round));
    const auto want = Exhaustive(m, options);
    for (const int32_t threads : {1, 3}) {
      options.threads = threads;
      const auto got = ormelo::FindBestEncoding(m, options);
      ASSERT_TRUE(got);
      EXPECT_TRUE(got->proven);
      EXPECT_EQ(got->figure, ormelo::CostFigure::PlaTerms);
      EXPECT_EQ(got->plaTerms, std::get<0>(want));
      EXPECT_EQ(got->plaLowerBound, got->plaTerms);
      EXPECT_EQ(InputLiterals(*got), std::get<1>(want));
      EXPECT_EQ(got->encoding.codes, std::get<2>(want));
    }
  }
}

// Beyond the proof's reach: never more rows than the literal optimum's
// codes give, a bound above nothing and no higher than the rows, and (the
// walk being counted work) the same codes and bound on any thread count.
// (Every proof above also checks that bound against the least rows.)
TEST(SlowPlaSearch, NeverMoreRowsThanTheLiteralCodes) {
  std::mt19937 random(2025);
  for (int32_t round = 0; round < 3; ++round) {
    const Machine m = RandomMachine(random, 5 + round, 2, 2);
    EncodingOptions options;
    options.threads = 3;
    options.bits = 4;  // too many encodings for the proof
    const auto literal = ormelo::FindBestEncoding(m, options);
    ASSERT_TRUE(literal);
    ASSERT_TRUE(literal->proven);
    options.figure = ormelo::CostFigure::PlaTerms;
    const auto pla = ormelo::FindBestEncoding(m, options);
    ASSERT_TRUE(pla);
    EXPECT_LE(pla->plaTerms, literal->plaTerms) << "round " << round;
    EXPECT_GT(pla->plaLowerBound, 0);
    EXPECT_LE(pla->plaLowerBound, pla->plaTerms);
    EXPECT_FALSE(pla->proven);
    options.threads = 1;
    const auto one = ormelo::FindBestEncoding(m, options);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->encoding, pla->encoding);
    EXPECT_EQ(one->plaLowerBound, pla->plaLowerBound);
    // A cap the search never reaches, though it keeps a share of it for
    // the costing, changes nothing and is not named as the end.
    options.timeLimitSeconds = 1e6;
    const auto capped = ormelo::FindBestEncoding(m, options);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->encoding, pla->encoding);
    EXPECT_EQ(capped->stoppedBy, ormelo::StoppedBy::Effort);
  }
}

// Past 12 states the literal start is the literal local search alone, on a
// share of its work: its codes still bound the rows, and the start, like
// the walk, is counted work, the same on any thread count.
TEST(SlowPlaSearch, BeyondTwelveStatesNeverMoreRowsThanTheLiteralStart) {
  std::mt19937 random(2027);
  const Machine m = RandomMachine(random, 17, 2, 2);
  EncodingOptions options;
  options.threads = 3;
  options.effort = 100;
  const auto start = ormelo::detail::LiteralStart(m, options, 4);
  ASSERT_TRUE(start);
  options.figure = ormelo::CostFigure::PlaTerms;
  const auto pla = ormelo::FindBestEncoding(m, options);
  ASSERT_TRUE(pla);
  EXPECT_LE(pla->plaTerms, start->plaTerms);
  options.threads = 1;
  const auto one = ormelo::FindBestEncoding(m, options);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->encoding, pla->encoding);
  EXPECT_EQ(one->plaTerms, pla->plaTerms);
}

}  // namespace

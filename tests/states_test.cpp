// The state minimiser against brute force on small seeded machines, and
// the walk that checks its answers against a wrong merge.

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/kiss2_reader.h"
#include "states/state_minimisation.h"

namespace ormelo {
namespace {

// A machine of n states over `inputs` inputs with every input point its own
// line (now and then one line for two points), some next states and
// outputs left open.
Machine RandomMachine(uint32_t seed, int32_t n, int32_t inputs, bool complete) {
  std::mt19937 random(seed);
  Machine m;
  m.inputCount = inputs;
  m.outputCount = 2;
  for (int32_t s = 0; s < n; ++s)
    m.stateNames.push_back(std::string(1, 's').append(std::to_string(s)));
  const uint32_t points = 1u << inputs;
  const uint32_t all = points - 1;
  for (int32_t s = 0; s < n; ++s) {
    uint32_t done = 0;
    for (uint32_t u = 0; u < points; ++u) {
      if (done >> u & 1) continue;
      Transition t;
      t.from = s;
      t.input = {u, all};
      // Both values of the top input on one line.
      const uint32_t top = 1u << (inputs - 1);
      if (random() % 4 == 0 && (u & top) == 0) {
        t.input = {u, all & ~top};
        done |= 1u << (u | top);
      }
      if (!complete && random() % 6 == 0) continue;
      t.to = complete || random() % 5 ? static_cast<int32_t>(random() % n) : kNoState;
      t.outputCare = complete ? 3 : random() % 4;
      t.outputValue = random() % 4 & t.outputCare;
      // A few values, so that states often agree.
      if (random() % 2) t.outputValue = 0;
      m.transitions.push_back(t);
    }
  }
  return m;
}

// Two states are incompatible when some input sequence, while both have
// next states, reaches places where they give different values of an
// output both specify; sequences longer than one per pair need not be
// tried.
bool Distinguished(const Machine& m, int32_t p, int32_t q, int32_t length) {
  const uint32_t points = 1u << m.inputCount;
  if (p == q) return false;
  for (uint32_t u = 0; u < points; ++u) {
    const Response a = ResponseAt(m, p, u), b = ResponseAt(m, q, u);
    if ((a.outputCare & b.outputCare & (a.outputValue ^ b.outputValue)) != 0) return true;
    if (length > 1 && a.to != kNoState && b.to != kNoState &&
        Distinguished(m, a.to, b.to, length - 1))
      return true;
  }
  return false;
}

// The fewest classes of pairwise compatible states, some class holding
// the start, such that under every input point the next states of a
// class's members lie in one class: every family of compatible sets tried.
int32_t BruteMinimum(const Machine& m, int32_t start) {
  const int32_t n = m.StateCount();
  const int32_t length = n * (n - 1) / 2 + 1;
  std::vector<std::vector<bool>> apart(n, std::vector<bool>(n));
  for (int32_t p = 0; p < n; ++p)
    for (int32_t q = 0; q < n; ++q) apart[p][q] = Distinguished(m, p, q, length);
  std::vector<uint32_t> compatibles;
  for (uint32_t set = 1; set < (1u << n); ++set) {
    bool ok = true;
    for (int32_t p = 0; p < n; ++p)
      for (int32_t q = 0; q < n; ++q)
        if ((set >> p & 1) && (set >> q & 1) && apart[p][q]) ok = false;
    if (ok) compatibles.push_back(set);
  }
  const uint32_t points = 1u << m.inputCount;
  const auto closed = [&](const std::vector<uint32_t>& family) {
    bool started = false;
    for (const uint32_t c : family) started = started || (c >> start & 1);
    if (!started) return false;
    for (const uint32_t c : family)
      for (uint32_t u = 0; u < points; ++u) {
        uint32_t implied = 0;
        for (int32_t s = 0; s < n; ++s)
          if (c >> s & 1) {
            const int32_t to = ResponseAt(m, s, u).to;
            if (to != kNoState) implied |= 1u << to;
          }
        if (implied == 0) continue;
        if (std::none_of(family.begin(), family.end(),
                         [&](uint32_t d) { return (implied & ~d) == 0; }))
          return false;
      }
    return true;
  };
  for (int32_t k = 1; k <= n; ++k) {
    std::vector<uint32_t> family;
    std::function<bool(size_t)> choose = [&](size_t from) {
      if (static_cast<int32_t>(family.size()) == k) return closed(family);
      for (size_t i = from; i < compatibles.size(); ++i) {
        family.push_back(compatibles[i]);
        if (choose(i + 1)) return true;
        family.pop_back();
      }
      return false;
    };
    if (choose(0)) return k;
  }
  return n;
}

struct Shape {
  int32_t states;
  int32_t inputs;
  bool complete;
};

TEST(MinimiseStates, FewestStatesAsBruteForceFinds) {
  const Shape shapes[] = {{4, 1, true},  {6, 1, true},  {4, 1, false}, {5, 1, false},
                          {6, 1, false}, {4, 2, false}, {3, 2, true}};
  for (const Shape& shape : shapes) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(testing::Message()
                   << "states " << shape.states << " inputs " << shape.inputs << " seed " << seed);
      const Machine m = RandomMachine(seed, shape.states, shape.inputs, shape.complete);
      const std::optional<StateMinimisation> r = MinimiseStates(m);
      ASSERT_TRUE(r);
      // Each pair compared on its own cuts: the same count.
      StateMinimisationOptions own;
      own.commonCuts = 0;
      const std::optional<StateMinimisation> local = MinimiseStates(m, own);
      ASSERT_TRUE(local);
      EXPECT_EQ(local->statesAfter, r->statesAfter);
      EXPECT_TRUE(local->proven);
      EXPECT_EQ(r->completelySpecified, shape.complete);
      EXPECT_TRUE(r->proven);
      EXPECT_FALSE(r->cut);
      EXPECT_EQ(r->statesAfter, BruteMinimum(m, 0));
      EXPECT_EQ(r->lowerBound, r->statesAfter);
      const MinimisedMachine& out = r->machines[0];
      EXPECT_EQ(BehaviourDifference(m, 0, out.machine, out.machine.resetState), "");
      ASSERT_EQ(out.stateClass.size(), static_cast<size_t>(m.StateCount()));
      for (int32_t s = 0; s < m.StateCount(); ++s) {
        const int32_t c = out.stateClass[static_cast<size_t>(s)];
        if (c == kNoState) continue;
        const std::vector<int32_t>& members = out.classes[static_cast<size_t>(c)];
        EXPECT_NE(std::find(members.begin(), members.end(), s), members.end());
      }
    }
  }
}

// Walked side by side on random inputs from their starts, the minimised
// machine gives every output the given one specifies: a check apart from
// the walk the minimiser's answers already pass.
TEST(MinimiseStates, MinimisedMachinesFollowTheGivenOnRandomWalks) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Machine m = RandomMachine(seed, 8, 2, false);
    StateMinimisationOptions options;
    options.alternatives = 3;
    const std::optional<StateMinimisation> r = MinimiseStates(m, options);
    ASSERT_TRUE(r);
    for (const MinimisedMachine& out : r->machines) {
      std::mt19937 random(seed);
      int32_t p = 0, q = out.machine.resetState;
      for (int32_t step = 0; step < 400; ++step) {
        const uint32_t u = random() % 4;
        const Response a = ResponseAt(m, p, u), b = ResponseAt(out.machine, q, u);
        ASSERT_EQ(a.outputCare & ~b.outputCare, 0u) << "step " << step;
        ASSERT_EQ((a.outputValue ^ b.outputValue) & a.outputCare, 0u) << "step " << step;
        if (a.to == kNoState || random() % 32 == 0) {
          p = 0;
          q = out.machine.resetState;
          continue;
        }
        ASSERT_NE(b.to, kNoState) << "step " << step;
        p = a.to;
        q = b.to;
      }
    }
  }
}

// Each machine asked for beyond the first has as many states, does the
// same and has other lines.
TEST(MinimiseStates, AlternativesAreMinimumAndDiffer) {
  const char* const text =
      ".i 1\n.o 1\n.r a\n"
      "0 a b 0\n1 a c -\n"
      "0 b a -\n1 b b 1\n"
      "0 c a -\n1 c c 0\n.e\n";
  const Machine m = ReadKiss2(text, "overlap.kiss2", kKiss2ModelLimits).machine;
  StateMinimisationOptions options;
  options.alternatives = 4;
  const std::optional<StateMinimisation> r = MinimiseStates(m, options);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->statesAfter, BruteMinimum(m, 0));
  for (const MinimisedMachine& out : r->machines) {
    EXPECT_EQ(out.machine.StateCount(), r->statesAfter);
    EXPECT_EQ(BehaviourDifference(m, 0, out.machine, out.machine.resetState), "");
  }
  for (size_t i = 0; i < r->machines.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      EXPECT_NE(r->machines[i].machine.transitions, r->machines[j].machine.transitions);
}

// Asked for, machines of one state more follow those of the fewest: each
// does the same, and none has as many states as the given one.
TEST(MinimiseStates, AlternativesOfOneStateMoreComeAfterTheFewest) {
  int32_t withLarger = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Machine m = RandomMachine(seed, 7, 1, false);
    StateMinimisationOptions options;
    options.alternatives = 3;
    options.largerUpTo = 8;
    const std::optional<StateMinimisation> r = MinimiseStates(m, options);
    ASSERT_TRUE(r);
    ASSERT_GE(r->fewestMachines, 1);
    ASSERT_LE(static_cast<size_t>(r->fewestMachines), r->machines.size());
    EXPECT_LE(r->machines.size() - static_cast<size_t>(r->fewestMachines), 3u);
    withLarger += r->machines.size() > static_cast<size_t>(r->fewestMachines) ? 1 : 0;
    for (size_t i = 0; i < r->machines.size(); ++i) {
      const MinimisedMachine& out = r->machines[i];
      const bool fewest = i < static_cast<size_t>(r->fewestMachines);
      EXPECT_EQ(out.machine.StateCount(), r->statesAfter + (fewest ? 0 : 1));
      if (!fewest) {
        EXPECT_LT(out.machine.StateCount(), r->reachable);
      }
      EXPECT_EQ(BehaviourDifference(m, 0, out.machine, out.machine.resetState), "");
    }
  }
  EXPECT_GT(withLarger, 0);
}

TEST(MinimiseStates, StartAndUnreachableStates) {
  // From b, a is never reached; from a everything is.
  const char* const text =
      ".i 1\n.o 1\n"
      "0 a b 1\n1 a a 1\n"
      "0 b c 0\n1 b b 0\n"
      "0 c b 0\n1 c c 0\n.e\n";
  const Machine m = ReadKiss2(text, "start.kiss2", kKiss2ModelLimits).machine;
  const std::optional<StateMinimisation> fromA = MinimiseStates(m);
  ASSERT_TRUE(fromA);
  EXPECT_EQ(fromA->statesAfter, 2);
  EXPECT_EQ(fromA->machines[0].machine.stateNames, (std::vector<std::string>{"a", "b+c"}));
  EXPECT_EQ(fromA->machines[0].machine.resetState, 0);
  StateMinimisationOptions fromB;
  fromB.start = 1;
  const std::optional<StateMinimisation> r = MinimiseStates(m, fromB);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->reachable, 2);
  EXPECT_EQ(r->statesAfter, 1);
  EXPECT_EQ(r->machines[0].stateClass, (std::vector<int32_t>{kNoState, 0, 0}));
  EXPECT_FALSE(MinimiseStates(Machine{}));
}

// The budget ends the search with the best cover so far and a bound, the
// same on every run.
TEST(MinimiseStates, WorkBudgetCutsTheSearchTheSameWayEachTime) {
  const Machine m = RandomMachine(7, 6, 1, false);
  StateMinimisationOptions options;
  options.workBudget = 50;
  const std::optional<StateMinimisation> a = MinimiseStates(m, options);
  const std::optional<StateMinimisation> b = MinimiseStates(m, options);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->cut);
  EXPECT_LE(a->lowerBound, BruteMinimum(m, 0));
  EXPECT_GE(a->statesAfter, BruteMinimum(m, 0));
  EXPECT_EQ(a->statesAfter, b->statesAfter);
  EXPECT_EQ(a->machines[0].classes, b->machines[0].classes);
  EXPECT_EQ(a->work, b->work);
  // Ctrl-C cuts it the same way, with a machine that still does the same.
  const std::atomic<bool> stopped{true};
  StateMinimisationOptions stop;
  stop.stop = &stopped;
  const std::optional<StateMinimisation> c = MinimiseStates(m, stop);
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->cut);
  EXPECT_FALSE(c->proven);
  EXPECT_GE(c->statesAfter, BruteMinimum(m, 0));
  EXPECT_EQ(BehaviourDifference(m, 0, c->machines[0].machine, c->machines[0].machine.resetState),
            "");
}

// Many overlapping three-literal lines over 32 inputs and 64 outputs: too
// many cuts for a common table, and the cuts of one pair or class alone
// run for many seconds. Stopped before it starts, the minimiser still ends
// with a machine that does the same.
TEST(MinimiseStates, StoppedOnCubeDenseLinesStillGivesAMachine) {
  std::ifstream file(std::string(ORMELO_TEST_DATA) + "/cube_dense.kiss2");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const Machine m = ReadKiss2(text, "cube_dense.kiss2", kKiss2ModelLimits).machine;
  const std::atomic<bool> stopped{true};
  StateMinimisationOptions options;
  options.stop = &stopped;
  // Alternatives of one state more too, as ormelo-solve asks for.
  options.alternatives = 4;
  options.largerUpTo = 8;
  const std::optional<StateMinimisation> r = MinimiseStates(m, options);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->cut);
  EXPECT_EQ(BehaviourDifference(m, 0, r->machines[0].machine, r->machines[0].machine.resetState),
            "");
}

// A stop that cuts the check of every minimised machine leaves the given
// machine alone, a class for each state: no machine unchecked gets out.
// With a moment's grace the check of a small machine finishes.
TEST(MinimiseStates, StopDuringTheCheckGivesTheGivenMachine) {
  const Machine m = RandomMachine(7, 6, 1, false);
  const std::atomic<bool> stopped{true};
  StateMinimisationOptions options;
  options.stop = &stopped;
  options.alternatives = 4;
  options.largerUpTo = 8;
  options.checkGraceSeconds = 0;
  const std::optional<StateMinimisation> cut = MinimiseStates(m, options);
  ASSERT_TRUE(cut);
  EXPECT_TRUE(cut->cut && cut->checkCut && cut->givenOnly);
  ASSERT_EQ(cut->machines.size(), 1u);
  EXPECT_EQ(cut->machines[0].machine.transitions, m.transitions);
  EXPECT_EQ(cut->machines[0].stateClass, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(cut->statesAfter, cut->statesBefore);
  options.checkGraceSeconds = 1e9;
  const std::optional<StateMinimisation> kept = MinimiseStates(m, options);
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->checkCut || kept->givenOnly);
  EXPECT_LT(kept->statesAfter, kept->statesBefore);
}

// The cover search splits its tree among threads: one thread and four give
// the same machines, bounds and work, whether the budget cuts the search
// for the fewest states, the one for alternatives, or neither.
TEST(MinimiseStates, SameOnAnyThreadCount) {
  for (const uint32_t seed : {3u, 10u, 25u}) {
    const Machine m = RandomMachine(seed, 24, 2, false);
    StateMinimisationOptions one;
    one.threads = 1;
    one.alternatives = 6;
    one.largerUpTo = 24;
    const std::optional<StateMinimisation> full = MinimiseStates(m, one);
    ASSERT_TRUE(full);
    for (const int64_t budget : {full->work / 50, full->work / 3, one.workBudget}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", budget " << budget);
      one.workBudget = budget;
      StateMinimisationOptions four = one;
      four.threads = 4;
      const std::optional<StateMinimisation> a = MinimiseStates(m, one);
      const std::optional<StateMinimisation> b = MinimiseStates(m, four);
      ASSERT_TRUE(a && b);
      EXPECT_EQ(a->cut, b->cut);
      EXPECT_EQ(a->proven, b->proven);
      EXPECT_EQ(a->lowerBound, b->lowerBound);
      EXPECT_EQ(a->work, b->work);
      ASSERT_EQ(a->machines.size(), b->machines.size());
      for (size_t i = 0; i < a->machines.size(); ++i)
        EXPECT_EQ(a->machines[i].classes, b->machines[i].classes);
    }
    one.workBudget = StateMinimisationOptions{}.workBudget;
  }
}

// A merge of two states that an input sequence tells apart is caught, as
// are a missing output and a missing next state.
TEST(BehaviourDifference, CatchesWrongMerges) {
  const char* const text =
      ".i 1\n.o 1\n.r a\n"
      "0 a b 0\n1 a a 0\n"
      "0 b c 0\n1 b a 0\n"
      "0 c c 1\n1 c a 0\n.e\n";
  const Machine m = ReadKiss2(text, "chain.kiss2", kKiss2ModelLimits).machine;
  // a and b differ only after two steps.
  const char* const merged =
      ".i 1\n.o 1\n.r ab\n"
      "0 ab ab 0\n1 ab ab 0\n"
      "0 c c 1\n1 c ab 0\n.e\n";
  const Machine wrong = ReadKiss2(merged, "merged.kiss2", kKiss2ModelLimits).machine;
  EXPECT_NE(BehaviourDifference(m, 0, wrong, 0), "");
  EXPECT_EQ(BehaviourDifference(m, 0, m, 0), "");
  Machine noOutput = m;
  noOutput.transitions[4].outputCare = 0;
  EXPECT_NE(BehaviourDifference(m, 0, noOutput, 0).find("output 1"), std::string::npos);
  Machine noNext = m;
  noNext.transitions[2].to = kNoState;
  EXPECT_NE(BehaviourDifference(m, 0, noNext, 0).find("next state"), std::string::npos);
  // Where the given machine leaves things open the candidate may do anything.
  Machine open = m;
  open.transitions[5].to = kNoState;
  open.transitions[5].outputCare = 0;
  EXPECT_EQ(BehaviourDifference(open, 0, m, 0), "");
  // Asked to stop, the check gives no verdict either way; never asked, the
  // same one.
  EXPECT_FALSE(BehaviourDifference(m, 0, m, 0, [] { return true; }));
  EXPECT_FALSE(BehaviourDifference(m, 0, wrong, 0, [] { return true; }));
  EXPECT_EQ(BehaviourDifference(m, 0, wrong, 0, [] { return false; }),
            BehaviourDifference(m, 0, wrong, 0));
}

}  // namespace
}  // namespace ormelo

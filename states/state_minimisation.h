#pragma once

// Fewer states before encoding: a machine with as few states as there can
// be that does, from its start state, what the given one specifies on every
// input sequence. A completely specified machine is minimised by partition
// refinement; any other by a minimum closed cover of compatible states,
// found by a branch and bound whose effort is counted in work units, never
// in time, so that one budget gives one answer everywhere.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/machine.h"

namespace ormelo {

// Some seconds of search on a current machine: every LGSynth91 machine
// finishes in a small part of it.
inline constexpr int64_t kStateWorkBudget = 10'000'000'000;

// Where a long cover search stands: the fewest classes found so far and
// the bound below which there is none.
struct StateMinimisationProgress {
  double seconds = 0;
  int32_t best = 0;
  int32_t lowerBound = 0;
};

struct StateMinimisationOptions {
  // Where the machine starts: kNoState takes machine.resetState, else the
  // first state.
  int32_t start = kNoState;
  int64_t workBudget = kStateWorkBudget;
  // Caps on top of the budget: 0 is no time limit. A search they end says
  // it was cut, and its answer may then differ from run to run.
  double timeLimitSeconds = 0;
  const std::atomic<bool>* stop = nullptr;
  // A machine's check still running this long after the time limit or the
  // stop is cut and the machine left out. Most checks take far less, so a
  // cut search's best is kept; on dense lines one takes seconds.
  double checkGraceSeconds = 0.05;
  // Threads of the cover search, 0 for every core: the answer is the same
  // on any count.
  int32_t threads = 0;
  // Called about once a second while the cover search runs (never for a
  // search shorter than that); it plays no part in the answer.
  std::function<void(const StateMinimisationProgress&)> progress;
  // Up to this many machines of the fewest states found, differing in
  // their classes or, where classes share states, in which of them a
  // state is read as (the encoding may prefer one).
  int32_t alternatives = 1;
  // With alternatives, as many again of one state more, where that is at
  // most this many states: they keep more don't-cares, and a few states
  // are cheap to encode. Not for completely specified machines, whose
  // minimum partition refinement finds.
  int32_t largerUpTo = 0;
  // States are compared on cubes of the inputs that no line cuts, while
  // there are at most this many; beyond, each pair on its own lines' cuts
  // (slower for few inputs, the only way for many).
  int64_t commonCuts = int64_t{1} << 16;
};

// One minimised machine and where each given state went.
struct MinimisedMachine {
  // States named for their members ("a+b"), the class of the start state
  // as resetState.
  Machine machine;
  // The given states each class holds, in the given machine's numbers.
  std::vector<std::vector<int32_t>> classes;
  // Per given state: the class it is read as (the first that holds it),
  // kNoState for a state the start cannot reach.
  std::vector<int32_t> stateClass;
};

struct StateMinimisation {
  int32_t statesBefore = 0;
  int32_t reachable = 0;  // states the start reaches
  // machines[0] is the first found; the first fewestMachines have as many
  // states, any after them one more.
  std::vector<MinimisedMachine> machines;
  int32_t fewestMachines = 1;
  int32_t statesAfter = 0;
  int32_t lowerBound = 0;  // no machine doing the same has fewer states
  bool proven = false;     // statesAfter == lowerBound
  // The work budget, the time limit or the stop flag ended the search.
  bool cut = false;
  // The time limit or the stop flag ended the check of a minimised machine
  // (cut is then set too): that one and any after it are left out.
  bool checkCut = false;
  // machines holds the given machine alone, a class for each state: no
  // two states merge, or no minimised machine was checked in time.
  bool givenOnly = false;
  bool completelySpecified = false;  // minimised by partition refinement
  int64_t work = 0;
};

// nullopt for a machine without states or a start out of range. The
// machines returned are checked against the given one (BehaviourDifference);
// a failure throws std::logic_error.
std::optional<StateMinimisation> MinimiseStates(const Machine& machine,
                                                const StateMinimisationOptions& options = {});

// Leaves in result the given machine alone, a class for each state, started
// in start: what is kept when no minimised machine was checked.
void KeepOnlyTheGivenMachine(StateMinimisation& result, const Machine& machine, int32_t start);

// Whether candidate, started in candidateStart, gives every output the
// original specifies on every input sequence from originalStart and has a
// next state wherever the original has one: "" when it does, else a line
// saying where it does not. Walks every reachable pair of states; knows
// nothing of how the candidate was made.
std::string BehaviourDifference(const Machine& original, int32_t originalStart,
                                const Machine& candidate, int32_t candidateStart);
// The same, asking stopped now and then: nullopt once it says so, the
// check then unfinished.
std::optional<std::string> BehaviourDifference(const Machine& original, int32_t originalStart,
                                               const Machine& candidate, int32_t candidateStart,
                                               const std::function<bool()>& stopped);

}  // namespace ormelo

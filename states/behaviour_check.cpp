// The check every minimised machine passes before it is used. It reads the
// two machines' transitions alone, none of the minimiser's tables, so that
// a fault there cannot hide itself here.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "states/state_minimisation.h"

namespace ormelo {
namespace {

// Walks two machines in step from their start states and returns the first difference found as
// text, or an empty string when there is none. Difference visits each reachable pair of states
// once; for every original line it gathers the candidate lines that meet it, compares outputs, and
// queues the pairs of next states. Covered then decides whether those candidate lines together
// answer the original line's whole input cube. The comparison is one-sided: the candidate may fix
// what the original leaves open, but not the reverse. A shared Stopper can end the walk at any
// step by throwing.
bool Overlap(const InputCube& a, const InputCube& b) { return a.Overlaps(b); }

// Relies on value being zero outside care. With outer care 01, value 01 and inner care 11, value
// 11, no outer care bit is missing from inner and 11 & 01 gives 01, so outer holds inner.
bool Holds(const InputCube& outer, const InputCube& inner) {
  return (outer.care & ~inner.care) == 0 && (inner.value & outer.care) == outer.value;
}

// Asks stopped at the first step, then once every so many: a step reads
// at most the lines of one state, and asking may read the clock.
struct Stopper {
  // Thrown to unwind Covered's recursion and the loops of Difference at once; the overload taking
  // stopped turns it into nullopt.
  struct Stopped {};
  const std::function<bool()>& stopped;
  uint32_t steps = 0;
  void Step() {
    if (stopped && steps++ % 256 == 0 && stopped()) throw Stopped{};
  }
};

// Whether the cubes together hold every point of c.
bool Covered(const InputCube& c, const std::vector<InputCube>& cubes, Stopper& stopper) {
  stopper.Step();
  std::vector<InputCube> near;
  for (const InputCube& q : cubes) {
    if (!Overlap(c, q)) continue;
    if (Holds(q, c)) return true;
    near.push_back(q);
  }
  // Nothing meets this part of c, so its points are uncovered and the whole answer is false.
  if (near.empty()) return false;
  // near[0] meets c without holding it, so it cares about some bit that c leaves open. Each split
  // fixes one such bit, which bounds the recursion.
  const uint32_t free = near[0].care & ~c.care;
  // Keeps the lowest set bit: free 0110 gives 0010.
  const uint32_t bit = free & (~free + 1);
  return Covered({c.value, c.care | bit}, near, stopper) &&
         Covered({c.value | bit, c.care | bit}, near, stopper);
}

std::string Named(const Machine& m, int32_t s) {
  return "'" + m.stateNames[static_cast<size_t>(s)] + "'";
}

std::string Difference(const Machine& original, int32_t originalStart, const Machine& candidate,
                       int32_t candidateStart, Stopper& stopper) {
  if (original.inputCount != candidate.inputCount ||
      original.outputCount != candidate.outputCount) {
    return "the machines have different inputs or outputs";
  }
  const int32_t n = original.StateCount();
  const int32_t m = candidate.StateCount();
  if (originalStart < 0 || originalStart >= n || candidateStart < 0 || candidateStart >= m)
    return "a start state is out of range";
  std::vector<std::vector<const Transition*>> fromOriginal(static_cast<size_t>(n));
  std::vector<std::vector<const Transition*>> fromCandidate(static_cast<size_t>(m));
  for (const Transition& t : original.transitions)
    fromOriginal[static_cast<size_t>(t.from)].push_back(&t);
  for (const Transition& t : candidate.transitions)
    fromCandidate[static_cast<size_t>(t.from)].push_back(&t);

  std::vector<bool> seen(static_cast<size_t>(n) * static_cast<size_t>(m), false);
  // Grows while the loop runs over it, hence the loop by index and the copy of each pair:
  // emplace_back may move the elements.
  std::vector<std::pair<int32_t, int32_t>> pairs{{originalStart, candidateStart}};
  seen[static_cast<size_t>(originalStart) * static_cast<size_t>(m) + candidateStart] = true;
  std::vector<const Transition*> near;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const auto [p, q] = pairs[i];
    const std::string where = "from " + Named(original, p) + " as " + Named(candidate, q);
    for (const Transition* tp : fromOriginal[static_cast<size_t>(p)]) {
      stopper.Step();
      // The candidate's lines that meet this one, read once for every
      // output rather than once each.
      near.clear();
      for (const Transition* tq : fromCandidate[static_cast<size_t>(q)])
        if (Overlap(tp->input, tq->input)) near.push_back(tq);
      for (int32_t k = 0; k < original.outputCount; ++k) {
        // An output the original leaves open puts no demand on the candidate.
        if (!((tp->outputCare >> k) & 1)) continue;
        stopper.Step();
        const uint64_t want = (tp->outputValue >> k) & 1;
        std::vector<InputCube> giving;
        for (const Transition* tq : near) {
          // A candidate line that leaves the output open is no contradiction, but it does not
          // count towards covering the input either.
          if (!((tq->outputCare >> k) & 1)) continue;
          if (((tq->outputValue >> k) & 1) != want)
            return where + ": output " + std::to_string(k + 1) + " differs";
          giving.push_back(tq->input);
        }
        if (!Covered(tp->input, giving, stopper))
          return where + ": output " + std::to_string(k + 1) + " is not given everywhere";
      }
      // With no next state asked for, the candidate may go anywhere, and no pair follows from this
      // line.
      if (tp->to == kNoState) continue;
      std::vector<InputCube> going;
      for (const Transition* tq : near) {
        if (tq->to == kNoState) continue;
        going.push_back(tq->input);
        // Row by original state, m entries wide: with m = 2, the pair (2, 1) has index 5.
        const size_t pair = static_cast<size_t>(tp->to) * static_cast<size_t>(m) + tq->to;
        if (!seen[pair]) {
          seen[pair] = true;
          pairs.emplace_back(tp->to, tq->to);
        }
      }
      if (!Covered(tp->input, going, stopper)) return where + ": a next state is missing";
    }
  }
  return "";
}

}  // namespace

std::string BehaviourDifference(const Machine& original, int32_t originalStart,
                                const Machine& candidate, int32_t candidateStart) {
  // An empty function never stops the walk, so the optional always holds a value here.
  return *BehaviourDifference(original, originalStart, candidate, candidateStart, {});
}

std::optional<std::string> BehaviourDifference(const Machine& original, int32_t originalStart,
                                               const Machine& candidate, int32_t candidateStart,
                                               const std::function<bool()>& stopped) {
  Stopper stopper{stopped};
  try {
    return Difference(original, originalStart, candidate, candidateStart, stopper);
  } catch (const Stopper::Stopped&) {
    return std::nullopt;
  }
}

}  // namespace ormelo

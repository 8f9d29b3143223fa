/*
 * Turns a machine and one code per state into minimised covers, one per register bit and one per
 * output. BuildLogic places each transition in a cube over code and input bits, sorts the cubes
 * into on and off sets, and lets Minimised treat whatever neither set holds as free. A reset found
 * by FindSyncReset goes into BuildLogic, which leaves its active half out of the next-state
 * functions, so the register itself must apply that reset.
 */
#include "yosys/fsm_logic.h"

#include <stdexcept>

#include "logic/cube_algebra.h"
#include "logic/sop.h"

namespace ormelo::yosys {

namespace {

// A budget that keeps a function of a large machine within some
// milliseconds before the heuristic cover takes over.
constexpr int64_t kExactBudget = 300000;

// The code bits are all cared for, so pieces of states with distinct codes cannot meet. With bits
// = 2, code 01 and an input of value 1, care 1, the cube has value 101 and care 111.
Cube PieceCube(const Transition& t, uint32_t code, int32_t bits) {
  const uint64_t codeMask = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  return Cube{uint64_t{t.input.value} << bits | code, uint64_t{t.input.care} << bits | codeMask};
}

Cover Minimised(int32_t variables, std::vector<Cube> on, std::vector<Cube> off) {
  CubeFunction f;
  f.variables = variables;
  // off, a copy of the caller's, becomes the union of both sets, so its complement is the points
  // neither claims.
  off.insert(off.end(), on.begin(), on.end());
  f.dontCare = Complement(off, variables);
  f.on = std::move(on);
  Cover cover = Minimise(f, kExactBudget).cover;
  if (!Implements(cover, f)) throw std::logic_error("FSM logic: a cover misses its function");
  return cover;
}

}  // namespace

SyncReset FindSyncReset(const Machine& machine) {
  for (int32_t i = 0; i < machine.inputCount; ++i) {
    const uint32_t bit = uint32_t{1} << i;
    for (const bool level : {true, false}) {
      // Every piece reaching into that half goes to one state, and every
      // state has one there.
      int32_t target = kNoState;
      bool ok = true;
      std::vector<bool> seen(static_cast<size_t>(machine.StateCount()), false);
      for (const Transition& t : machine.transitions) {
        // A piece that leaves this input free reaches into both halves and is tested for either
        // level.
        if ((t.input.care & bit) != 0 && ((t.input.value & bit) != 0) != level) continue;
        // An open next state does not rule the input out, but does not mark its state as seen
        // either.
        if (t.to == kNoState) continue;
        if (target == kNoState) target = t.to;
        if (t.to != target) {
          ok = false;
          break;
        }
        seen[static_cast<size_t>(t.from)] = true;
      }
      if (!ok || target == kNoState) continue;
      bool all = true;
      for (bool s : seen) all = all && s;
      if (all) return SyncReset{i, level, target};
    }
  }
  return {};
}

std::optional<FsmLogic> BuildLogic(const Machine& machine, const Encoding& encoding,
                                   const SyncReset& reset) {
  const int32_t bits = encoding.bits;
  const int32_t variables = machine.inputCount + bits;
  if (bits < 1 || bits > 32 || variables > kMaxCubeVariables) return std::nullopt;
  if (static_cast<int32_t>(encoding.codes.size()) != machine.StateCount())
    throw std::logic_error("FSM logic: a code per state");
  FsmLogic logic;
  logic.encoding = encoding;
  logic.reset = reset;
  const uint64_t resetBit = reset.input >= 0 ? uint64_t{1} << (bits + reset.input) : 0;
  // With bits = 2, input 1 and level true, resetBit is 1000 and the cube asks for that bit to be
  // 0. Without a reset its care is 0 and it restricts nothing.
  const Cube running{reset.level ? 0 : resetBit, resetBit};  // the reset input at rest

  std::vector<Cube> on, off;
  for (int32_t j = 0; j < bits; ++j) {
    on.clear();
    off.clear();
    for (const Transition& t : machine.transitions) {
      if (t.to == kNoState) continue;
      const std::optional<Cube> c =
          Intersect(PieceCube(t, encoding.codes[static_cast<size_t>(t.from)], bits), running);
      // The piece lies wholly in the reset's active half.
      if (!c) continue;
      ((encoding.codes[static_cast<size_t>(t.to)] >> j) & 1 ? on : off).push_back(*c);
    }
    logic.nextState.push_back(Minimised(variables, on, off));
  }
  for (int32_t o = 0; o < machine.outputCount; ++o) {
    on.clear();
    off.clear();
    const uint64_t bit = uint64_t{1} << o;
    for (const Transition& t : machine.transitions) {
      if ((t.outputCare & bit) == 0) continue;
      // Not cut to the running half: the reset replaces the next state only, and outputs still
      // follow their inputs while it is active.
      const Cube c = PieceCube(t, encoding.codes[static_cast<size_t>(t.from)], bits);
      ((t.outputValue & bit) != 0 ? on : off).push_back(c);
    }
    logic.outputs.push_back(Minimised(variables, on, off));
  }
  // A product used by several covers is counted in each.
  for (const Cover& c : logic.nextState) logic.cost += c.Cost();
  for (const Cover& c : logic.outputs) logic.cost += c.Cost();
  return logic;
}

}  // namespace ormelo::yosys

/*
 * Translates a one-input machine into the optimiser's own form, runs it and copies codes and cost
 * back, throwing when no optimum is returned.
 */
#include "encoding_search_fast_path.h"

#include <stdexcept>

#include "optimum/optimum.h"

namespace fast_path {

Answer Solve(const OneInputMachine& machine, ormelo::FlipFlopKind kind, int32_t reset) {
  ormelo::Machine m;
  m.nstates = machine.states;
  m.outputCount = machine.outputs;
  for (int u = 0; u < 2; ++u)
    for (int s = 0; s < machine.states; ++s) {
      // States count from 1 on this side, so a don't-care -1 becomes 0, as does a reset of -1
      // below.
      m.next[u][s] = machine.next[u][s] + 1;
      m.outputValue[u][s] = machine.value[u][s];
      m.outputCare[u][s] = machine.care[u][s];
    }
  const auto o = ormelo::FindOptimum(m, ormelo::OptimumOptions{kind, reset + 1});
  if (!o) throw std::runtime_error("fast path refused the machine");
  Answer a;
  for (int s = 0; s < machine.states; ++s)
    a.codes[static_cast<size_t>(s)] = o->codes[static_cast<size_t>(s)];
  a.literals = o->literals;
  a.products = o->products;
  return a;
}

}  // namespace fast_path

#include "encoding_search_fast_path.h"

#include <stdexcept>

#include "optimum/optimum.h"
#include "support/one_input.h"

namespace fast_path {

Answer Solve(const OneInputMachine& machine, ormelo::FlipFlopKind kind, int32_t reset) {
  ormelo::test::OneInputTable table;
  table.nstates = machine.states;
  table.outputCount = machine.outputs;
  for (int u = 0; u < 2; ++u)
    for (int s = 0; s < machine.states; ++s) {
      table.next[u][s] = machine.next[u][s] + 1;
      table.outputValue[u][s] = machine.value[u][s];
      table.outputCare[u][s] = machine.care[u][s];
    }
  ormelo::EncodingOptions options;
  options.kind = kind;
  options.resetState = reset;
  const auto o = ormelo::FindOptimum(ormelo::test::MachineOf(table), options);
  if (!o) throw std::runtime_error("fast path refused the machine");
  Answer a;
  for (int s = 0; s < machine.states; ++s)
    a.codes[static_cast<size_t>(s)] = o->encoding.codes[static_cast<size_t>(s)];
  a.literals = o->cost.literals;
  a.products = o->cost.products;
  return a;
}

}  // namespace fast_path

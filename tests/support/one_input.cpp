/*
 * Turns a compact table of next states and outputs into a Machine, walking it state by state and
 * input value by input value.
 */
#include "tests/support/one_input.h"

#include <algorithm>
#include <string>

namespace ormelo::test {

Machine MachineOf(const OneInputTable& table) {
  Machine m;
  for (int32_t s = 0; s < table.nstates; ++s)
    m.stateNames.emplace_back(1, static_cast<char>('A' + s));
  m.outputCount = table.outputCount;
  // More than 8 states have no cells of their own.
  for (int32_t s = 0; s < std::min(table.nstates, 8); ++s)
    for (uint32_t u = 0; u < 2; ++u) {
      const int32_t next = table.next[u][s];
      const int32_t to = next >= 1 && next <= table.nstates ? next - 1 : kNoState;
      // With two outputs the mask is 3, which drops care bits beyond the outputs.
      const uint64_t care = table.outputCare[u][s] & ((1u << table.outputCount) - 1);
      if (to == kNoState && care == 0) continue;
      m.transitions.push_back(
          Transition{InputCube{u, 1}, s, to, table.outputValue[u][s] & care, care, 0});
    }
  return m;
}

}  // namespace ormelo::test

/*
 * Looks up states by name, answers what the machine does at one input point, and sizes and checks
 * state codes. The functions read their arguments and change nothing.
 */
#include "model/machine.h"

#include <algorithm>

namespace ormelo {

int32_t Machine::FindState(std::string_view name) const {
  const auto it = std::find(stateNames.begin(), stateNames.end(), name);
  return it == stateNames.end() ? kNoState : static_cast<int32_t>(it - stateNames.begin());
}

Response ResponseAt(const Machine& machine, int32_t state, uint32_t input) {
  Response r;
  for (const Transition& t : machine.transitions) {
    if (t.from != state || !t.input.Contains(input)) continue;
    if (r.to == kNoState) r.to = t.to;
    // Bits an earlier transition cared for are masked out, so the first to care for an output
    // decides it.
    r.outputValue |= t.outputValue & t.outputCare & ~r.outputCare;
    r.outputCare |= t.outputCare;
  }
  return r;
}

int32_t MinimumCodeBits(int32_t states) {
  // Starts at 1, so one state still gets a bit; five states stop at 3.
  int32_t bits = 1;
  while ((int64_t{1} << bits) < states) ++bits;
  return bits;
}

bool IsValidEncoding(const Machine& machine, const Encoding& encoding) {
  if (encoding.bits < 1 || encoding.bits > kMachineMaxBits) return false;
  if (static_cast<int32_t>(encoding.codes.size()) != machine.StateCount()) return false;
  std::vector<bool> used(size_t{1} << encoding.bits, false);
  for (uint32_t code : encoding.codes) {
    if (code >= used.size() || used[code]) return false;
    used[code] = true;
  }
  return true;
}

}  // namespace ormelo

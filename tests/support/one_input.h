#pragma once

// Machines of one input written as the tests like to: a next state per state
// and input value, 1-based, 0 or beyond the count for none.

#include <cstdint>

#include "model/machine.h"

namespace ormelo::test {

struct OneInputTable {
  int32_t nstates = 0;
  int32_t next[2][8]{};  // [u][state - 1]
  int32_t outputCount = 0;
  uint16_t outputValue[2][8]{};  // bit k: output k + 1 is 1
  uint16_t outputCare[2][8]{};   // bit k: output k + 1 is cared for
};

// States A.., one transition per specified cell.
Machine MachineOf(const OneInputTable& table);

}  // namespace ormelo::test

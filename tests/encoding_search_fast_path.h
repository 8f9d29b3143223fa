#pragma once

// The one-input fast path behind a plain interface, so that the encoding
// search test never sees the fast path's own machine type.

#include <array>
#include <cstdint>

#include "optimum/flip_flops.h"

namespace fast_path {

// States 0..states-1; next -1 is a don't-care.
struct OneInputMachine {
  int32_t states = 0;
  int32_t next[2][8]{};  // [u][state]
  int32_t outputs = 0;
  uint16_t value[2][8]{};
  uint16_t care[2][8]{};
};

struct Answer {
  std::array<uint32_t, 8> codes{};
  int32_t literals = 0;
  int32_t products = 0;
};

// reset: a state index, or -1 for none.
Answer Solve(const OneInputMachine& machine, ormelo::FlipFlopKind kind, int32_t reset);

}  // namespace fast_path

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "optimum/flip_flops.h"

namespace ormelo {

inline constexpr int32_t kMaxMachineStates = 8;
inline constexpr int32_t kMaxOutputs = 16;

// A machine with one input u, as the optimum sees it. States are 1..nstates;
// a next state of 0 or above nstates is a don't-care.
struct Machine {
  int32_t nstates = 0;
  int32_t next[2][kMaxMachineStates]{};  // [u][state - 1]
  int32_t outputCount = 0;               // 0..kMaxOutputs
  uint16_t outputValue[2][kMaxMachineStates]{};  // bit k: output k + 1 is 1
  uint16_t outputCare[2][kMaxMachineStates]{};   // bit k: output k + 1 is cared for
};

// From the search's TransitionTable layout: table[u][state], states 1..8.
Machine MachineFromTable(const int32_t table[2][10], int32_t nstates);

struct OptimumOptions {
  FlipFlopKind kind = FlipFlopKind::D;
  int32_t resetState = 0;  // 1..nstates: it gets code 000; 0: any codes
};

struct Optimum {
  FlipFlopKind kind = FlipFlopKind::D;
  // Per state, index state - 1: the code read as the number x1x2x3.
  std::array<uint8_t, kMaxMachineStates> codes{};
  // "D1 = ..".."D3 = ..", "T1 = ".., or J1, K1, J2, K2, J3, K3.
  std::vector<std::string> equations;
  std::vector<std::string> outputs;  // "Z1 = ..", in output order
  int32_t literals = 0;              // of everything above
  int32_t products = 0;
};

// The encoding whose exact minimum equations (each next-state and output
// equation minimised on its own, fewest literals then fewest products) have
// the fewest literals in all; ties: fewer products, then the smallest code
// list (A's code first). Codes no state uses, empty cells, next states above
// nstates and outputs not cared for are don't-cares. With a reset state,
// only encodings that give it 000 count.
// nullopt when nstates is not 1..8, the reset state is out of range or
// outputCount is not 0..kMaxOutputs.
// Throws std::logic_error if the result fails its own check against the
// machine: that is a defect, never an answer.
std::optional<Optimum> FindOptimum(const Machine& machine, const OptimumOptions& options = {});

}  // namespace ormelo

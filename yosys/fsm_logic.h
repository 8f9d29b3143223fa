#pragma once

// The next-state and output logic of a machine under given codes, as
// minimised sums of products: codes no state has, points no transition
// covers and values the machine leaves open are don't-cares.
//
// A cover's variables follow the machine's points, (input << bits) | code:
// variable bit p < bits is code bit p (bit p of the state register), bit
// bits + i is control input i.

#include <cstdint>
#include <optional>
#include <vector>

#include "logic/cube.h"
#include "model/machine.h"

namespace ormelo::yosys {

// An input at whose `level` every state goes to `state`: the register
// resets on it, and the next-state logic need not look at it.
struct SyncReset {
  int32_t input = -1;  // none
  bool level = true;
  int32_t state = kNoState;
};

// The first such input of the machine, if any.
SyncReset FindSyncReset(const Machine& machine);

struct FsmLogic {
  Encoding encoding;
  SyncReset reset;
  std::vector<Cover> nextState;  // per register bit
  std::vector<Cover> outputs;    // per machine output
  SopCost cost;
};

// Wider than the covers take (inputs + bits > 64, bits > 32): nullopt.
// Throws std::logic_error when a cover does not implement its function.
std::optional<FsmLogic> BuildLogic(const Machine& machine, const Encoding& encoding,
                                   const SyncReset& reset);

}  // namespace ormelo::yosys

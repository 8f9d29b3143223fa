#pragma once

// An extracted $fsm cell as Ormelo's machine, and new codes written back.
//
// Yosys keeps bit 0 of a control input or a state code at index 0 of its
// Const; Ormelo reads its leftmost variable as the most significant bit. So
// input point bit i is ctrl_in bit i (u1 is the highest control input), and
// code bit j is bit j of the state register (x1 is its highest bit).

#include <optional>
#include <string>
#include <vector>

#include "kernel/yosys.h"
#include "model/machine.h"
#include "passes/fsm/fsmdata.h"
#include "states/state_minimisation.h"

namespace ormelo::yosys {

struct FsmMachine {
  Machine machine;
  // Per control output of the cell, the machine's output that stands for it:
  // outputs that take the same values on every line are one function.
  std::vector<int32_t> outputOf;
  // Empty when the machine is ready; else why the cell must stay as it is.
  std::string refusal;
};

// inputNames and outputNames: one per control input and output, bit 0 first.
FsmMachine MachineFromFsm(const Yosys::FsmData& fsm, const std::vector<std::string>& inputNames,
                          const std::vector<std::string>& outputNames);

// The cell's current codes as an encoding: nullopt when one holds a bit that
// is not 0 or 1, they are wider than kMachineMaxBits, or two are equal.
std::optional<Encoding> EncodingFromFsm(const Yosys::FsmData& fsm);

// Replaces the state codes and the width of the state register.
void WriteEncoding(Yosys::FsmData& fsm, const Encoding& encoding);

// x1 first, as Yosys prints a state code: "0110".
std::string CodeText(uint32_t code, int32_t bits);

// The machine of fewest states from options.start, for both passes' logs:
// text says what came of it ("; minimised 6 -> 3 states (proven)"). nullopt
// when nothing merged, the search failed, or its own check refused it.
std::optional<StateMinimisation> MinimiseForLog(const Machine& machine,
                                                const StateMinimisationOptions& options,
                                                std::string& text);

}  // namespace ormelo::yosys

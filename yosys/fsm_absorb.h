#pragma once

// An FSM read over the signals its control inputs are computed from.
//
// fsm_extract makes every compare of a case statement a control input, so
// a `casez` per state gives an FSM of dozens of control inputs that are
// functions of a few real ones, and fsm_expand, which multiplies the table
// by every merged cell's input points, cannot take them back. Here the
// cones of the control inputs are evaluated over their leaf signals, and
// the cells that only combine the FSM's outputs with such signals (the
// output case statement) are taken in: the machine's inputs are the leaf
// signals, its outputs the signals the rest of the module reads.

#include <optional>
#include <string>
#include <vector>

#include "kernel/yosys.h"
#include "passes/fsm/fsmdata.h"
#include "yosys/fsm_machine.h"

namespace ormelo::yosys {

struct AbsorbedFsm {
  // outputOf: per bit of `outputs`.
  FsmMachine converted;
  Yosys::RTLIL::SigSpec inputs;   // per machine input point bit, bit 0 first
  Yosys::RTLIL::SigSpec outputs;  // the bits the machine's logic drives
  // Cells whose outputs the logic takes over (the FSM cell not among them).
  std::vector<Yosys::RTLIL::IdString> cells;
  // Read as sums of cubes, past the leaves every point can be run over.
  bool asCubes = false;
};

// nullopt, with `why`, when the leaves are too many or a cell on the way
// cannot be evaluated.
std::optional<AbsorbedFsm> AbsorbFsm(Yosys::RTLIL::Module* module, Yosys::RTLIL::Cell* cell,
                                     const Yosys::FsmData& fsm, std::string& why);

}  // namespace ormelo::yosys

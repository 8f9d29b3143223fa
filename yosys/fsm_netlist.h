#pragma once

// Covers as cells of a Yosys module: one AND per distinct product, one OR
// per function, the inverted inputs shared.

#include <vector>

#include "kernel/yosys.h"
#include "yosys/fsm_logic.h"

namespace ormelo::yosys {

struct LogicSignals {
  Yosys::RTLIL::SigSpec next;                 // per register bit
  std::vector<Yosys::RTLIL::SigBit> outputs;  // per machine output
};

// ctrlIn: the control inputs, bit 0 first; state: the register's bits.
LogicSignals AddLogic(Yosys::RTLIL::Module* module, const FsmLogic& logic,
                      const Yosys::RTLIL::SigSpec& ctrlIn, const Yosys::RTLIL::SigSpec& state);

// The code as a Const of the encoding's width, bit 0 first.
Yosys::RTLIL::Const CodeConst(const Encoding& encoding, int32_t state);

}  // namespace ormelo::yosys

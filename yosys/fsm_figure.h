#pragma once

// What a module costs once Yosys and ABC have mapped it, as the flow after
// the pass would: run on a scratch copy that holds one candidate's logic.

#include <cstdint>
#include <memory>

#include "kernel/yosys.h"

namespace ormelo::yosys {

enum class Figure { Literals, AndNodes, Lut4, Lut6 };

const char* FigureName(Figure figure);

// A copy of the module in a design of its own.
std::unique_ptr<Yosys::RTLIL::Design> ScratchCopy(const Yosys::RTLIL::Module* module);

// Synthesises the scratch design's one module (anything but literals) and
// counts the figure's cells: $_AND_ after `abc -g AND`, $lut after `abc
// -lut K`.
int64_t MeasureScratch(Yosys::RTLIL::Design* scratch, Figure figure);

}  // namespace ormelo::yosys

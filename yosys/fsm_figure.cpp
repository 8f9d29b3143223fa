#include "yosys/fsm_figure.h"

namespace ormelo::yosys {

using namespace Yosys;

const char* FigureName(Figure figure) {
  switch (figure) {
    case Figure::Literals: return "literals";
    case Figure::AndNodes: return "and";
    case Figure::Lut4: return "lut4";
    case Figure::Lut6: return "lut6";
  }
  return "?";
}

std::unique_ptr<RTLIL::Design> ScratchCopy(const RTLIL::Module* module) {
  auto scratch = std::make_unique<RTLIL::Design>();
  scratch->add(module->clone());
  return scratch;
}

int64_t MeasureScratch(RTLIL::Design* scratch, Figure figure) {
  // synth's steps after its first label (hierarchy would miss the modules
  // this one instantiates); its fsm maps any other FSM of the module.
  std::string script;
  IdString counted = ID($lut);
  switch (figure) {
    case Figure::AndNodes:
      script = "tee -q synth -run coarse:check; tee -q abc -g AND";
      counted = ID($_AND_);
      break;
    case Figure::Lut4: script = "tee -q synth -lut 4 -run coarse:check"; break;
    default: script = "tee -q synth -lut 6 -run coarse:check"; break;
  }
  Pass::call(scratch, script);
  int64_t count = 0;
  for (auto module : scratch->modules())
    for (auto cell : module->cells())
      if (cell->type == counted) ++count;
  return count;
}

}  // namespace ormelo::yosys

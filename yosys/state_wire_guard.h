#pragma once

// fsm_map turns a recoded $fsm cell into a new state register, and the fsm
// pass inside synth would then find that register, extract it again and
// recode it one-hot. fsm_map copies no attribute onto the new register, so
// the guard watches the module: when a flip-flop's output is connected to
// the wire it expects, it marks that wire fsm_encoding "none".

#include <string>
#include <vector>

#include "kernel/yosys.h"

namespace ormelo::yosys {

class StateWireGuard : public Yosys::RTLIL::Monitor {
 public:
  // The one guard, watching this design from now on.
  static StateWireGuard& Watch(Yosys::RTLIL::Design* design);

  // fsm_map will name the register after the cell's NAME, made unique.
  void Expect(const Yosys::RTLIL::Module* module, const std::string& name, int width);

  using Monitor::notify_connect;
  void notify_connect(Yosys::RTLIL::Cell* cell, const Yosys::RTLIL::IdString& port,
                      const Yosys::RTLIL::SigSpec& before,
                      const Yosys::RTLIL::SigSpec& after) override;

 private:
  struct Expected {
    std::string module;
    std::string name;
    int width = 0;
  };
  std::vector<Expected> expected_;
};

}  // namespace ormelo::yosys

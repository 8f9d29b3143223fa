/*
 * Builds the covers of an FsmLogic as gates in a module, and a state's code as a constant.
 * AddLogic sends the next-state covers and then the output covers through one Builder, where Sum
 * asks Product for each cube and Product asks Literal for each cared bit. Inverters and ANDs are
 * made on first use and reused by later functions.
 */
#include "yosys/fsm_netlist.h"

#include <map>

namespace ormelo::yosys {

using namespace Yosys;

namespace {

class Builder {
 public:
  Builder(RTLIL::Module* module, const RTLIL::SigSpec& ctrlIn, const RTLIL::SigSpec& state)
      : module_(module), ctrlIn_(ctrlIn), state_(state) {}

  RTLIL::SigBit Sum(const Cover& cover) {
    // No cube means the function is never 1; a single product below is returned as it is, without
    // an OR.
    if (cover.cubes.empty()) return RTLIL::State::S0;
    RTLIL::SigSpec terms;
    for (const Cube& c : cover.cubes) terms.append(Product(c));
    if (terms.size() == 1) return terms[0];
    RTLIL::Wire* y = module_->addWire(NEW_ID);
    module_->addReduceOr(NEW_ID, terms, y);
    return y;
  }

 private:
  // State bits come first, as in the covers: with a 3-bit state, variable 4 is ctrlIn_[1].
  RTLIL::SigBit Variable(int32_t p) const {
    const int32_t bits = state_.size();
    return p < bits ? state_[p] : ctrlIn_[p - bits];
  }

  RTLIL::SigBit Literal(int32_t p, bool plain) {
    if (plain) return Variable(p);
    auto it = inverted_.find(p);
    if (it != inverted_.end()) return it->second;
    RTLIL::Wire* y = module_->addWire(NEW_ID);
    module_->addNotGate(NEW_ID, Variable(p), y);
    return inverted_[p] = y;
  }

  RTLIL::SigBit Product(const Cube& cube) {
    auto it = products_.find(cube);
    if (it != products_.end()) return it->second;
    RTLIL::SigSpec literals;
    for (int32_t p = 0; p < 64; ++p)
      if ((cube.care >> p) & 1) literals.append(Literal(p, ((cube.value >> p) & 1) != 0));
    // Stays 1 for a cube that cares for no bit, since it holds everywhere.
    RTLIL::SigBit y = RTLIL::State::S1;
    if (literals.size() == 1) {
      y = literals[0];
    } else if (literals.size() > 1) {
      RTLIL::Wire* w = module_->addWire(NEW_ID);
      module_->addReduceAnd(NEW_ID, literals, w);
      y = w;
    }
    return products_[cube] = y;
  }

  RTLIL::Module* module_;
  RTLIL::SigSpec ctrlIn_;
  RTLIL::SigSpec state_;
  std::map<int32_t, RTLIL::SigBit> inverted_;
  std::map<Cube, RTLIL::SigBit> products_;
};

}  // namespace

LogicSignals AddLogic(RTLIL::Module* module, const FsmLogic& logic, const RTLIL::SigSpec& ctrlIn,
                      const RTLIL::SigSpec& state) {
  Builder b(module, ctrlIn, state);
  LogicSignals s;
  // Appending in cover order puts the function of register bit j at next[j].
  for (const Cover& c : logic.nextState) s.next.append(b.Sum(c));
  for (const Cover& c : logic.outputs) s.outputs.push_back(b.Sum(c));
  return s;
}

// Code 6 in 4 bits sets indices 1 and 2, which prints as 0110.
RTLIL::Const CodeConst(const Encoding& encoding, int32_t state) {
  RTLIL::Const c(RTLIL::State::S0, encoding.bits);
  const uint32_t code = encoding.codes.at(static_cast<size_t>(state));
  for (int32_t j = 0; j < encoding.bits; ++j)
    if ((code >> j) & 1) c.bits[static_cast<size_t>(j)] = RTLIL::State::S1;
  return c;
}

}  // namespace ormelo::yosys

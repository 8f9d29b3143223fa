/*
 * Keeps a list of state registers that are still to be built and marks each one's wire when a
 * flip-flop first drives it. Expect adds an entry; notify_connect, called by Yosys on port
 * changes, matches and removes it. Watch must have attached the guard to the design before those
 * connections are made.
 */
#include "yosys/state_wire_guard.h"

#include <algorithm>
#include <cctype>

namespace ormelo::yosys {

using namespace Yosys;

namespace {

// NAME itself, or NAME_<digits> as Module::uniquify makes it.
bool IsMadeFrom(const std::string& wire, const std::string& name) {
  if (wire == name) return true;
  // For "\state", "\state_12" passes and "\state_next" fails. The length test also rejects
  // "\state_", whose empty digit range all_of would accept.
  if (wire.size() <= name.size() + 1 || wire.compare(0, name.size(), name) != 0 ||
      wire[name.size()] != '_')
    return false;
  return std::all_of(wire.begin() + static_cast<std::ptrdiff_t>(name.size()) + 1, wire.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

StateWireGuard& StateWireGuard::Watch(RTLIL::Design* design) {
  // Never freed: a design may keep the pointer until the process ends.
  static StateWireGuard* guard = new StateWireGuard;
  // monitors is a set, so watching the same design again adds nothing.
  design->monitors.insert(guard);
  return *guard;
}

void StateWireGuard::Expect(const RTLIL::Module* module, const std::string& name, int width) {
  // Stores the module's name, not its pointer, so an entry can't dangle.
  expected_.push_back({module->name.str(), name, width});
}

void StateWireGuard::notify_connect(RTLIL::Cell* cell, const RTLIL::IdString& port,
                                    const RTLIL::SigSpec&, const RTLIL::SigSpec& after) {
  if (expected_.empty() || port != ID::Q || !RTLIL::builtin_ff_cell_types().count(cell->type) ||
      !after.is_wire())
    return;
  RTLIL::Wire* wire = after.as_wire();
  const std::string module = cell->module->name.str();
  auto it = std::find_if(expected_.begin(), expected_.end(), [&](const Expected& e) {
    return e.module == module && e.width == wire->width && IsMadeFrom(wire->name.str(), e.name);
  });
  if (it == expected_.end()) return;
  wire->attributes[ID::fsm_encoding] = RTLIL::Const("none");
  // An entry serves one wire; a later match needs another Expect.
  expected_.erase(it);
}

}  // namespace ormelo::yosys

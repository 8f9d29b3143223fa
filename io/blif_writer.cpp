/*
 * Turns an encoded machine into BLIF text in one pass over a growing string. NetlistNamesOf checks
 * the result first and supplies the names. Then come the ports, one latch per code bit, the
 * next-state tables, for T and JK the tables that feed the latches, and the output tables.
 * BlifNames writes each cover as one table.
 */
#include "io/blif_writer.h"

#include <algorithm>
#include <vector>

#include "io/equation_text.h"
#include "io/identifiers.h"
#include "io/printable.h"
#include "logic/equation.h"

namespace ormelo {

namespace {

// Only the variables the cover reads become inputs of the table.
void BlifNames(std::string& out, const Cover& cover, const std::vector<std::string>& names,
               const std::string& net) {
  uint64_t used = 0;
  for (const Cube& c : cover.cubes) used |= c.care;
  // The first name owns the highest bit: with four names, v = 0 is bit 3 and v = 3 is bit 0.
  const auto bitOf = [&](size_t v) { return uint64_t{1} << (names.size() - 1 - v); };
  out += ".names";
  for (size_t v = 0; v < names.size(); ++v) {
    if (used & bitOf(v)) out += " " + names[v];
  }
  out += " " + net + "\n";
  for (const Cube& c : cover.cubes) {
    for (size_t v = 0; v < names.size(); ++v) {
      if (!(used & bitOf(v))) continue;
      out += !(c.care & bitOf(v)) ? '-' : (c.value & bitOf(v)) ? '1' : '0';
    }
    // A constant reads no variable: a cube without care bits gives the lone row 1, and a cover
    // without cubes gives no row, which is constant 0.
    out += used ? " 1\n" : "1\n";
  }
}

}  // namespace

std::string ExportBlif(const Machine& m, const EncodingResult& e, std::string_view modelName) {
  const NetlistNames netlist = NetlistNamesOf(m, e);
  const std::vector<std::string>& ports = netlist.ports;
  const std::vector<std::string>& names = netlist.variables;
  const bool reset = m.resetState >= 0 && m.resetState < m.StateCount();
  const uint32_t resetCode = reset ? e.encoding.codes[static_cast<size_t>(m.resetState)] : 0;
  const int32_t bits = e.encoding.bits;
  std::string out = ".model " + ModuleIdentifier(modelName) + "\n";
  out += ".inputs";
  for (int32_t i = 0; i < m.inputCount; ++i) out += " " + names[static_cast<size_t>(i)];
  out += " clk\n.outputs";
  for (int32_t k = 0; k < m.outputCount; ++k)
    out += " " + ports[static_cast<size_t>(m.inputCount + k)];
  out += "\n";
  // Rising-edge latches on clk, so that a synthesis flow keeps them clocked;
  // 3 is an unknown initial value.
  for (int32_t v = 1; v <= bits; ++v) {
    const std::string x = Cat({"x", std::to_string(v)});
    // x1 is the top bit of the code: with 3 bits and reset code 4, the latches x1, x2, x3 start at
    // 1, 0, 0.
    out += Cat({".latch ",
                e.kind == FlipFlopKind::D ? Cat({"D", std::to_string(v)}) : Cat({x, "_next"}), " ",
                x, " re clk ", reset ? ((resetCode >> (bits - v)) & 1u ? "1" : "0") : "3", "\n"});
  }
  for (size_t i = 0; i < e.nextState.size(); ++i)
    BlifNames(out, e.nextState[i], names, NextStateName(e.kind, i));
  for (int32_t v = 1; v <= bits; ++v) {
    const std::string x = Cat({"x", std::to_string(v)});
    const std::string n = std::to_string(v);
    if (e.kind == FlipFlopKind::T) {
      // The next value is T xor x, so the rows are the two unequal pairs.
      out += ".names T" + n + " " + x + " " + x + "_next\n10 1\n01 1\n";
    } else if (e.kind == FlipFlopKind::JK) {
      // The bit becomes 1 when J sets a 0, or when K = 0 leaves a 1 alone.
      out += ".names J" + n + " K" + n + " " + x + " " + x + "_next\n1-0 1\n-01 1\n";
    }
  }
  for (size_t k = 0; k < e.outputs.size(); ++k)
    BlifNames(out, e.outputs[k], names, ports[static_cast<size_t>(m.inputCount) + k]);
  return out + ".end\n";
}

}  // namespace ormelo

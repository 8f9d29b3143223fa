/*
 * Builds a Verilog module as one string from an encoded state machine: ports, a localparam per
 * state, the state registers, the combinational equations and a clocked block. VerilogSum turns a
 * cover into an expression, and CodeList spells out a list over the code bits. Such a list starts
 * with x1, the highest bit of the code, so registers, localparam digits and the state port line up
 * by position. The flip-flop kind decides the wire names and the right side of the clocked
 * assignment.
 */
#include "io/verilog_writer.h"

#include <algorithm>
#include <vector>

#include "io/equation_text.h"
#include "io/identifiers.h"
#include "io/printable.h"
#include "logic/equation.h"

namespace ormelo {

namespace {

// names[0] belongs to the highest bit of a cube, so names must be in the order the covers use.
// With four names, care 1010 and value 1000 give names[0] & ~names[2].
std::string VerilogSum(const Cover& cover, const std::vector<std::string>& names) {
  if (cover.cubes.empty()) return "1'b0";
  std::string out;
  for (size_t i = 0; i < cover.cubes.size(); ++i) {
    const Cube& c = cover.cubes[i];
    // A cube that tests no variable is true everywhere, so the sum is 1 and the text gathered so
    // far is dropped.
    if (c.care == 0) return "1'b1";
    if (i) out += " | ";
    const bool group = cover.cubes.size() > 1 && c.Literals() > 1;
    if (group) out += "(";
    bool first = true;
    for (size_t v = 0; v < names.size(); ++v) {
      const uint64_t bit = uint64_t{1} << (names.size() - 1 - v);
      if (!(c.care & bit)) continue;
      if (!first) out += " & ";
      first = false;
      if (!(c.value & bit)) out += "~";
      out += names[v];
    }
    if (group) out += ")";
  }
  return out;
}

// "x1, x2, x3", or each code bit through `each`.
template <typename Each>
std::string CodeList(int32_t bits, Each each) {
  std::string out;
  for (int32_t v = 1; v <= bits; ++v) {
    if (v > 1) out += ", ";
    out += each(std::to_string(v));
  }
  return out;
}

}  // namespace

std::string ExportVerilog(const Machine& m, const EncodingResult& e, std::string_view moduleName) {
  const NetlistNames netlist = NetlistNamesOf(m, e);
  const std::vector<std::string>& ports = netlist.ports;
  const std::vector<std::string>& names = netlist.variables;
  const std::vector<std::string> ids = StateIdentifiers(m.stateNames);
  const int32_t bits = e.encoding.bits;
  const std::string top = std::to_string(bits - 1);
  std::string out = "module " + ModuleIdentifier(moduleName) + " (\n  input clk,\n  input rst,\n";
  for (int32_t i = 0; i < m.inputCount; ++i)
    out += "  input " + names[static_cast<size_t>(i)] + ",\n";
  for (int32_t k = 0; k < m.outputCount; ++k) {
    // The comma can follow the last output too, because the state port comes after it.
    out += "  output " + ports[static_cast<size_t>(m.inputCount + k)] + ",\n";
  }
  out += "  output [" + top + ":0] state\n);\n";
  out += "  // Codes";
  for (int32_t v = 1; v <= bits; ++v) out += Cat({" x", std::to_string(v)});
  out += Cat({", as state[", top, ":0].\n"});
  for (size_t s = 0; s < ids.size(); ++s) {
    const uint32_t code = e.encoding.codes[s];
    std::string text;
    // Digits run from the high bit down: with 3 bits, code 6 becomes 3'b110, so x1 = 1, x2 = 1 and
    // x3 = 0.
    for (int32_t b = bits - 1; b >= 0; --b) text += (code >> b) & 1u ? '1' : '0';
    out += "  localparam [" + top + ":0] " + ids[s] + " = " + std::to_string(bits) + "'b" + text +
           ";\n";
  }
  const std::string state = CodeList(bits, [](const std::string& v) { return Cat({"x", v}); });
  out += "\n  reg " + state + ";\n  wire";
  // The clocked block below spells these wires out itself as D, T, or J and K with a number, so
  // both places must agree.
  for (size_t i = 0; i < e.nextState.size(); ++i)
    out += (i ? ", " : " ") + NextStateName(e.kind, i);
  out += ";\n\n";
  for (size_t i = 0; i < e.nextState.size(); ++i) {
    out +=
        "  assign " + NextStateName(e.kind, i) + " = " + VerilogSum(e.nextState[i], names) + ";\n";
  }
  for (size_t k = 0; k < e.outputs.size(); ++k) {
    out += "  assign " + ports[static_cast<size_t>(m.inputCount) + k] + " = " +
           VerilogSum(e.outputs[k], names) + ";\n";
  }
  out += "  assign state = {" + state + "};\n\n";
  // An index out of range, negative included, would read outside ids.
  const int32_t start = m.resetState >= 0 && m.resetState < m.StateCount() ? m.resetState : 0;
  out += "  always @(posedge clk)\n    if (rst)\n      {" + state +
         "} <= " + ids[static_cast<size_t>(start)] + ";\n    else\n";
  switch (e.kind) {
    case FlipFlopKind::D:
      out += "      {" + state + "} <= {" +
             CodeList(bits,
                      [](const std::string& v) {
                        return Cat({"D", v});
                      }) +
             "};\n";
      break;
    case FlipFlopKind::T:
      out += "      {" + state + "} <= {" +
             CodeList(bits,
                      [](const std::string& v) {
                        // T = 1 flips the bit and T = 0 holds it.
                        return Cat({"x", v, " ^ T", v});
                      }) +
             "};\n";
      break;
    case FlipFlopKind::JK:
      out += "      {" + state + "} <= {" +
             CodeList(bits,
                      [](const std::string& v) {
                        // J = K = 1 leaves ~x, a toggle, and J = K = 0 leaves x. No parentheses
                        // are needed, as & binds tighter than | in Verilog.
                        return Cat({"J", v, " & ~x", v, " | ~K", v, " & x", v});
                      }) +
             "};\n";
      break;
  }
  return out + "endmodule\n";
}

}  // namespace ormelo

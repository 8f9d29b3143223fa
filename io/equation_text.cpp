/*
 * Names the equations and variables of an encoded machine and turns its covers into text.
 * NextStateTexts and OutputTexts share Texts, and NetlistNamesOf serves the netlist writers. Both
 * ways run CheckFits first, because later code indexes names and covers by the machine's counts
 * without checking again.
 */
#include "io/equation_text.h"

#include <algorithm>
#include <stdexcept>

#include "io/identifiers.h"
#include "io/printable.h"
#include "logic/equation.h"

namespace ormelo {

std::string NextStateName(FlipFlopKind kind, size_t index) {
  // JK has two equations per bit: index 3 gives bit 3 / 2 + 1 = 2 and, being odd, the name K2.
  const size_t bit = kind == FlipFlopKind::JK ? index / 2 + 1 : index + 1;
  const char* letter = kind == FlipFlopKind::D   ? "D"
                       : kind == FlipFlopKind::T ? "T"
                       : index % 2               ? "K"
                                                 : "J";
  return Cat({letter, std::to_string(bit)});
}

std::string CodeBits(uint32_t code, int32_t bits) {
  // All bits are in care, so none of them counts as a don't-care.
  return CubeString(Cube{code, (uint64_t{1} << bits) - 1}, bits);
}

std::string OutputName(size_t index) { return Cat({"Z", std::to_string(index + 1)}); }

void CheckFits(const Machine& machine, const EncodingResult& result) {
  const int32_t bits = result.encoding.bits;
  // The width is tested first, so IsValidEncoding sees only widths from 1 to kMachineMaxBits.
  if (bits < 1 || bits > kMachineMaxBits || !IsValidEncoding(machine, result.encoding)) {
    throw std::logic_error("the codes do not fit the machine");
  }
  const size_t perBit = result.kind == FlipFlopKind::JK ? 2 : 1;
  if (result.nextState.size() != perBit * static_cast<size_t>(bits)) {
    throw std::logic_error("wrong number of flip-flop equations");
  }
  if (result.outputs.size() != static_cast<size_t>(machine.outputCount)) {
    throw std::logic_error("wrong number of output equations");
  }
  for (const std::vector<Cover>* covers : {&result.nextState, &result.outputs})
    for (const Cover& cover : *covers) {
      // The bit of a variable depends on how many variables there are, so a cover over another
      // number would have its literals read as other variables.
      if (cover.variables != machine.inputCount + bits) {
        throw std::logic_error("an equation over other variables than the machine's");
      }
    }
}

namespace {

std::vector<std::string> Texts(const Machine& machine, const EncodingResult& result,
                               const std::vector<Cover>& covers, bool outputs) {
  CheckFits(machine, result);
  const std::vector<std::string> names = VariableNames(machine.inputCount, result.encoding.bits);
  std::vector<std::string> out;
  for (size_t i = 0; i < covers.size(); ++i) {
    out.push_back(Cat({outputs ? OutputName(i) : NextStateName(result.kind, i), " = ",
                       CoverText(covers[i], names)}));
  }
  return out;
}

}  // namespace

std::vector<std::string> NextStateTexts(const Machine& machine, const EncodingResult& result) {
  return Texts(machine, result, result.nextState, false);
}

std::vector<std::string> OutputTexts(const Machine& machine, const EncodingResult& result) {
  return Texts(machine, result, result.outputs, true);
}

NetlistNames NetlistNamesOf(const Machine& m, const EncodingResult& e) {
  CheckFits(m, e);
  NetlistNames n;
  n.ports = PortNames(m.inputNames, m.inputCount, m.outputNames, m.outputCount, e.encoding.bits);
  n.variables = VariableNames(m.inputCount, e.encoding.bits);
  // The inputs come first in both lists, so overwriting the first inputCount variables makes the
  // covers print with the port names.
  std::copy(n.ports.begin(), n.ports.begin() + m.inputCount, n.variables.begin());
  return n;
}

}  // namespace ormelo

#pragma once

// Equations as the outputs print them: "D1 = ux1' + x3".

#include <cstdint>
#include <string>
#include <vector>

#include "model/machine.h"
#include "optimum/encoding_search.h"

namespace ormelo {

// Next-state equation i of the kind: D1..DK, T1..TK, or J1, K1, J2, K2, ...
std::string NextStateName(FlipFlopKind kind, size_t index);
// Output k: Z1..Zm.
std::string OutputName(size_t index);

// A state code as its bits, x1 first.
std::string CodeBits(uint32_t code, int32_t bits);

// What every writer relies on: a code per state of the encoding's width,
// and one cover per equation and output over the machine's variables.
// Throws std::logic_error for a result that does not fit the machine.
void CheckFits(const Machine& machine, const EncodingResult& result);

// "NAME = SUM" over the machine's variables, one per cover; CheckFits
// first.
std::vector<std::string> NextStateTexts(const Machine& machine, const EncodingResult& result);
std::vector<std::string> OutputTexts(const Machine& machine, const EncodingResult& result);

// What a netlist writer calls things: its ports (inputs, then outputs) and
// the covers' variables, the inputs named as their ports. CheckFits first.
struct NetlistNames {
  std::vector<std::string> ports;
  std::vector<std::string> variables;
};
NetlistNames NetlistNamesOf(const Machine& machine, const EncodingResult& result);

}  // namespace ormelo

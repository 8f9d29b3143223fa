#include "io/equation_text.h"

#include "io/printable.h"
#include "logic/equation.h"

namespace ormelo {

std::string NextStateName(FlipFlopKind kind, size_t index) {
  const size_t bit = kind == FlipFlopKind::JK ? index / 2 + 1 : index + 1;
  const char* letter = kind == FlipFlopKind::D   ? "D"
                       : kind == FlipFlopKind::T ? "T"
                       : index % 2               ? "K"
                                                 : "J";
  return Cat({letter, std::to_string(bit)});
}

std::string CodeBits(uint32_t code, int32_t bits) {
  return CubeString(Cube{code, (uint64_t{1} << bits) - 1}, bits);
}

std::string OutputName(size_t index) { return Cat({"Z", std::to_string(index + 1)}); }

namespace {

std::vector<std::string> Texts(const Machine& machine, const EncodingResult& result,
                               const std::vector<Cover>& covers, bool outputs) {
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

}  // namespace ormelo

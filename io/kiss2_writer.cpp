/*
 * Builds the text in two passes: the transition rows are collected first, because the .p line
 * needs their count, and the header, names, codes, reset state, rows and .e are then joined in
 * that order. One list of state names, made once per call, serves the .code lines, the .r line and
 * the rows, so a state is spelled alike wherever it occurs.
 */
#include "io/kiss2_writer.h"

#include <stdexcept>
#include <vector>

#include "io/equation_text.h"
#include "io/identifiers.h"
#include "io/printable.h"
#include "logic/cube.h"

namespace ormelo {

namespace {

// Bit k of care says whether output k is fixed, and the same bit of value then says to what;
// output 0 comes first. For three outputs, value 0b001 and care 0b101 give "1-0".
std::string OutputBits(const Machine& m, uint64_t value, uint64_t care) {
  std::string bits;
  for (int32_t k = 0; k < m.outputCount; ++k)
    bits += !((care >> k) & 1) ? '-' : ((value >> k) & 1) ? '1' : '0';
  return bits;
}

}  // namespace

std::string ExportKiss2(const Machine& m, const EncodingResult& e) {
  if (!IsValidEncoding(m, e.encoding)) throw std::logic_error("the codes do not fit the machine");
  std::vector<std::string> names;
  for (const std::string& name : m.stateNames) names.push_back(Kiss2Name(name));
  std::string lines;
  int32_t count = 0;
  auto line = [&](const std::string& input, int32_t from, int32_t to, uint64_t value,
                  uint64_t care) {
    lines += input + " " + names[static_cast<size_t>(from)] + " " +
             (to != kNoState ? names[static_cast<size_t>(to)] : std::string("*"));
    if (m.outputCount) {
      lines += ' ';
      lines += OutputBits(m, value, care);
    }
    lines += "\n";
    ++count;
  };
  if (m.inputCount == 1) {
    // Per input value, and one '-' line where both agree.
    for (int32_t s = 0; s < m.StateCount(); ++s) {
      const Response r[2] = {ResponseAt(m, s, 0), ResponseAt(m, s, 1)};
      // Two equal but unspecified responses fall through to the loop below, which writes no row
      // for them.
      if (r[0] == r[1] && r[0].Specified()) {
        line("-", s, r[0].to, r[0].outputValue, r[0].outputCare);
        continue;
      }
      for (uint32_t u = 0; u < 2; ++u) {
        if (r[u].Specified()) line(u ? "1" : "0", s, r[u].to, r[u].outputValue, r[u].outputCare);
      }
    }
  } else {
    // The outer loop groups the rows by state; within a state they keep their order in
    // m.transitions and are not merged.
    for (int32_t s = 0; s < m.StateCount(); ++s)
      for (const Transition& t : m.transitions) {
        if (t.from != s) continue;
        line(CubeString(Cube{t.input.value, t.input.care}, m.inputCount), s, t.to, t.outputValue,
             t.outputCare);
      }
  }
  std::string out = ".i " + std::to_string(m.inputCount) + "\n.o " + std::to_string(m.outputCount) +
                    "\n.p " + std::to_string(count) + "\n.s " + std::to_string(m.StateCount()) +
                    "\n";
  // A name list whose length differs from the count is left out whole, here and for .ob.
  if (!m.inputNames.empty() && m.inputNames.size() == static_cast<size_t>(m.inputCount)) {
    out += ".ilb";
    for (const std::string& name : m.inputNames) out += Cat({" ", Kiss2Name(name)});
    out += "\n";
  }
  if (m.outputCount > 0 && m.outputNames.size() == static_cast<size_t>(m.outputCount)) {
    out += ".ob";
    for (const std::string& name : m.outputNames) out += Cat({" ", Kiss2Name(name)});
    out += "\n";
  }
  // The codes come before .r and the transitions, so that a reader numbers
  // the states in this order again.
  for (int32_t s = 0; s < m.StateCount(); ++s) {
    out += ".code " + names[static_cast<size_t>(s)] + " " +
           CodeBits(e.encoding.codes[static_cast<size_t>(s)], e.encoding.bits) + "\n";
  }
  // A reset state outside the state range gives no .r line.
  if (m.resetState >= 0 && m.resetState < m.StateCount()) {
    out += ".r " + names[static_cast<size_t>(m.resetState)] + "\n";
  }
  return out + lines + ".e\n";
}

}  // namespace ormelo

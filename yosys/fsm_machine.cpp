/*
 * Converts between the FSM data Yosys keeps for a cell and the types the encoding search works on.
 * One direction checks the limits, merges equal outputs, turns each transition line into care and
 * value masks, and reports why a cell can't be taken instead of throwing. The other reads the
 * present state codes as numbers or writes new ones back. Bit j keeps weight 2^j in both
 * directions, so only names and printed codes are reversed to put the highest bit first.
 */
#include "yosys/fsm_machine.h"

#include <map>
#include <utility>

namespace ormelo::yosys {

using Yosys::RTLIL::Const;
using Yosys::RTLIL::State;

namespace {

// A fixed bit of a control pattern; x, z and '-' leave it free.
bool IsFixed(State s) { return s == State::S0 || s == State::S1; }

std::string Describe(int32_t count, const char* what, int32_t limit) {
  return std::to_string(count) + " " + what + ", more than the " + std::to_string(limit) +
         " Ormelo takes";
}

}  // namespace

// Test refusal before using machine: the early returns leave it empty, and a clash between lines
// leaves it filled in but unusable. Both name lists are read with at(), so a list shorter than the
// cell's port throws.
FsmMachine MachineFromFsm(const Yosys::FsmData& fsm, const std::vector<std::string>& inputNames,
                          const std::vector<std::string>& outputNames) {
  FsmMachine result;
  Machine& m = result.machine;
  const int32_t states = static_cast<int32_t>(fsm.state_table.size());
  if (states == 0) {
    result.refusal = "it has no state";
    return result;
  }
  if (states > kMachineMaxStates) {
    result.refusal = Describe(states, "states", kMachineMaxStates);
    return result;
  }
  if (MinimumCodeBits(states) > kMachineMaxBits) {
    result.refusal = "its states need more than " + std::to_string(kMachineMaxBits) + " code bits";
    return result;
  }
  if (fsm.num_inputs > kMachineMaxInputs) {
    // The mask loop below shifts a 32-bit one by the input's index, so this limit has to be tested
    // before any line is converted. The output limit does the same for the 64-bit masks.
    result.refusal = Describe(fsm.num_inputs, "control inputs", kMachineMaxInputs);
    return result;
  }

  // Outputs are columns over the lines: equal columns are one function.
  const int32_t lines = static_cast<int32_t>(fsm.transition_table.size());
  // Maps a column to the machine output made from it. With columns A, B, A the cell's outputs 0,
  // 1, 2 give firstOf {0, 1} and outputOf {0, 1, 0}.
  std::map<std::vector<State>, int32_t> columns;
  std::vector<int32_t> firstOf;  // per machine output: the cell's output it was made from
  for (int32_t k = 0; k < fsm.num_outputs; ++k) {
    std::vector<State> column;
    column.reserve(static_cast<size_t>(lines));
    for (const auto& tr : fsm.transition_table) {
      const State s = tr.ctrl_out.bits.at(static_cast<size_t>(k));
      // x, z and '-' all become Sx, so outputs that differ merely in how they write "undefined"
      // still share a column.
      column.push_back(IsFixed(s) ? s : State::Sx);
    }
    auto [it, added] = columns.emplace(std::move(column), static_cast<int32_t>(firstOf.size()));
    if (added) firstOf.push_back(k);
    result.outputOf.push_back(it->second);
  }
  const int32_t outputs = static_cast<int32_t>(firstOf.size());
  if (outputs > kMachineMaxOutputs) {
    result.refusal = Describe(outputs, "distinct control outputs", kMachineMaxOutputs);
    return result;
  }

  for (int32_t s = 0; s < states; ++s) m.stateNames.push_back(fsm.state_table[s].as_string());
  // A reset index outside the state table, such as -1, means no reset state, which also lifts the
  // demand for a zero code later.
  m.resetState = fsm.reset_state >= 0 && fsm.reset_state < states ? fsm.reset_state : kNoState;
  m.inputCount = fsm.num_inputs;
  // u1 is the highest control input.
  for (int32_t i = fsm.num_inputs - 1; i >= 0; --i)
    m.inputNames.push_back(inputNames.at(static_cast<size_t>(i)));
  m.outputCount = outputs;
  for (int32_t k : firstOf) m.outputNames.push_back(outputNames.at(static_cast<size_t>(k)));

  int32_t line = 0;
  for (const auto& tr : fsm.transition_table) {
    // Counted before the skip, so line is the 1-based place in the cell's own table even when
    // earlier lines were dropped.
    ++line;
    if (tr.state_in < 0 || tr.state_in >= states) continue;  // a line from no state matters nowhere
    Transition t;
    t.line = line;
    t.from = tr.state_in;
    t.to = tr.state_out >= 0 && tr.state_out < states ? tr.state_out : kNoState;
    for (int32_t i = 0; i < fsm.num_inputs; ++i) {
      const State s = tr.ctrl_in.bits.at(static_cast<size_t>(i));
      if (!IsFixed(s)) continue;
      // A free bit stays 0 in both masks: inputs 1, 0, '-' at indices 0, 1, 2 give care 0b011 and
      // value 0b001.
      t.input.care |= uint32_t{1} << i;
      if (s == State::S1) t.input.value |= uint32_t{1} << i;
    }
    for (int32_t o = 0; o < outputs; ++o) {
      const State s = tr.ctrl_out.bits.at(static_cast<size_t>(firstOf[static_cast<size_t>(o)]));
      if (!IsFixed(s)) continue;
      t.outputCare |= uint64_t{1} << o;
      if (s == State::S1) t.outputValue |= uint64_t{1} << o;
    }
    m.transitions.push_back(t);
  }

  // The machine promises that overlapping lines agree where both care;
  // fsm_extract writes disjoint lines, but a hand-made cell need not.
  for (size_t a = 0; a < m.transitions.size(); ++a) {
    for (size_t b = a + 1; b < m.transitions.size(); ++b) {
      const Transition& p = m.transitions[a];
      const Transition& q = m.transitions[b];
      if (p.from != q.from || !p.input.Overlaps(q.input)) continue;
      // An open next state agrees with whatever the other line says. Outputs clash where both
      // lines care and the values differ: values 0b01 and 0b11 with cares 0b11 and 0b01 differ in
      // bit 1 alone, which the second leaves free, so they agree.
      const bool nextClash = p.to != kNoState && q.to != kNoState && p.to != q.to;
      const bool outputClash = ((p.outputValue ^ q.outputValue) & p.outputCare & q.outputCare) != 0;
      if (nextClash || outputClash) {
        // Subtracting 1 turns the line back into an index into the cell's transition table.
        result.refusal = "its transitions " + std::to_string(p.line - 1) + " and " +
                         std::to_string(q.line - 1) + " overlap and disagree";
        return result;
      }
    }
  }
  return result;
}

std::optional<Encoding> EncodingFromFsm(const Yosys::FsmData& fsm) {
  if (fsm.state_bits < 1 || fsm.state_bits > kMachineMaxBits) return std::nullopt;
  Encoding e;
  e.bits = fsm.state_bits;
  for (const Const& code : fsm.state_table) {
    // A code of another width than the register has no single reading as a number, so the whole
    // encoding is given up.
    if (static_cast<int32_t>(code.bits.size()) != fsm.state_bits) return std::nullopt;
    uint32_t value = 0;
    for (int32_t j = 0; j < fsm.state_bits; ++j) {
      const State s = code.bits[static_cast<size_t>(j)];
      if (!IsFixed(s)) return std::nullopt;
      if (s == State::S1) value |= uint32_t{1} << j;
    }
    e.codes.push_back(value);
  }
  for (size_t a = 0; a < e.codes.size(); ++a)
    for (size_t b = a + 1; b < e.codes.size(); ++b)
      if (e.codes[a] == e.codes[b]) return std::nullopt;
  return e;
}

// Needs a code for every state in the table, in table order; at() throws when there are too few.
// Transitions refer to states by index, so they need no change.
void WriteEncoding(Yosys::FsmData& fsm, const Encoding& encoding) {
  fsm.state_bits = encoding.bits;
  for (size_t s = 0; s < fsm.state_table.size(); ++s)
    fsm.state_table[s] = Const(static_cast<int>(encoding.codes.at(s)), encoding.bits);
}

std::string CodeText(uint32_t code, int32_t bits) {
  std::string text;
  // Runs from the highest bit down and keeps leading zeros: code 6 in 4 bits gives 0, 1, 1, 0.
  for (int32_t j = bits - 1; j >= 0; --j) text += (code >> j) & 1 ? '1' : '0';
  return text;
}

}  // namespace ormelo::yosys

#include "yosys/fsm_machine.h"

#include <algorithm>
#include <exception>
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

// The points of a that are not in b, as disjoint cubes.
std::vector<InputCube> Sharp(const InputCube& a, const InputCube& b) {
  if (!a.Overlaps(b)) return {a};
  std::vector<InputCube> rest;
  InputCube fixed = a;
  for (int32_t i = 0; i < 32; ++i) {
    const uint32_t bit = uint32_t{1} << i;
    if ((b.care & bit) == 0 || (a.care & bit) != 0) continue;
    InputCube piece = fixed;
    piece.care |= bit;
    if ((b.value & bit) == 0) piece.value |= bit;
    rest.push_back(piece);
    fixed.care |= bit;
    fixed.value |= b.value & bit;
  }
  return rest;
}

// What two rows say together where both hold: each one's value where only
// it cares, and nothing where they disagree.
Transition Meet(const Transition& p, const Transition& q, const InputCube& where) {
  Transition m = p;
  m.input = where;
  m.line = std::min(p.line, q.line);
  if (p.to == kNoState)
    m.to = q.to;
  else if (q.to != kNoState && q.to != p.to)
    m.to = kNoState;
  const uint64_t clash = (p.outputValue ^ q.outputValue) & p.outputCare & q.outputCare;
  m.outputCare = (p.outputCare | q.outputCare) & ~clash;
  m.outputValue = (p.outputValue | q.outputValue) & m.outputCare;
  return m;
}

// Adds a row to disjoint pieces of one state, keeping them disjoint.
void AddDisjoint(std::vector<Transition>& pieces, const Transition& row) {
  std::vector<Transition> next;
  std::vector<InputCube> rest = {row.input};
  for (const Transition& p : pieces) {
    if (!p.input.Overlaps(row.input)) {
      next.push_back(p);
      continue;
    }
    const InputCube both{p.input.value | row.input.value, p.input.care | row.input.care};
    for (const InputCube& c : Sharp(p.input, row.input)) {
      Transition part = p;
      part.input = c;
      next.push_back(part);
    }
    next.push_back(Meet(p, row, both));
    std::vector<InputCube> left;
    for (const InputCube& r : rest)
      for (const InputCube& c : Sharp(r, both)) left.push_back(c);
    rest = std::move(left);
  }
  for (const InputCube& c : rest) {
    Transition part = row;
    part.input = c;
    next.push_back(part);
  }
  pieces = std::move(next);
}

constexpr size_t kMaxPieces = 200000;

}  // namespace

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
    result.refusal = Describe(fsm.num_inputs, "control inputs", kMachineMaxInputs);
    return result;
  }

  // Outputs are columns over the lines: equal columns are one function.
  const int32_t lines = static_cast<int32_t>(fsm.transition_table.size());
  std::map<std::vector<State>, int32_t> columns;
  std::vector<int32_t> firstOf;  // per machine output: the cell's output it was made from
  for (int32_t k = 0; k < fsm.num_outputs; ++k) {
    std::vector<State> column;
    column.reserve(static_cast<size_t>(lines));
    for (const auto& tr : fsm.transition_table) {
      const State s = tr.ctrl_out.bits.at(static_cast<size_t>(k));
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
  m.resetState = fsm.reset_state >= 0 && fsm.reset_state < states ? fsm.reset_state : kNoState;
  m.inputCount = fsm.num_inputs;
  // u1 is the highest control input.
  for (int32_t i = fsm.num_inputs - 1; i >= 0; --i)
    m.inputNames.push_back(inputNames.at(static_cast<size_t>(i)));
  m.outputCount = outputs;
  for (int32_t k : firstOf) m.outputNames.push_back(outputNames.at(static_cast<size_t>(k)));

  // Rows of one state may overlap where they disagree: fsm_extract widens a
  // row to '-' on the select bits that one $pmux keeps exclusive with a bit
  // the row sets. Two such bits high at once is undefined in RTLIL (and
  // impossible when they compare one signal with different constants), so
  // where rows disagree the machine does not care; where they agree it
  // keeps their value. The rows are cut into disjoint pieces to say so.
  std::vector<std::vector<Transition>> pieces(static_cast<size_t>(states));
  size_t pieceCount = 0;
  int32_t line = 0;
  for (const auto& tr : fsm.transition_table) {
    ++line;
    if (tr.state_in < 0 || tr.state_in >= states) continue;  // a line from no state matters nowhere
    Transition t;
    t.line = line;
    t.from = tr.state_in;
    t.to = tr.state_out >= 0 && tr.state_out < states ? tr.state_out : kNoState;
    for (int32_t i = 0; i < fsm.num_inputs; ++i) {
      const State s = tr.ctrl_in.bits.at(static_cast<size_t>(i));
      if (!IsFixed(s)) continue;
      t.input.care |= uint32_t{1} << i;
      if (s == State::S1) t.input.value |= uint32_t{1} << i;
    }
    for (int32_t o = 0; o < outputs; ++o) {
      const State s = tr.ctrl_out.bits.at(static_cast<size_t>(firstOf[static_cast<size_t>(o)]));
      if (!IsFixed(s)) continue;
      t.outputCare |= uint64_t{1} << o;
      if (s == State::S1) t.outputValue |= uint64_t{1} << o;
    }
    std::vector<Transition>& own = pieces[static_cast<size_t>(t.from)];
    pieceCount -= own.size();
    AddDisjoint(own, t);
    pieceCount += own.size();
    if (pieceCount > kMaxPieces) {
      result.refusal = "its overlapping transitions split into more than " +
                       std::to_string(kMaxPieces) + " pieces";
      return result;
    }
  }
  for (auto& own : pieces)
    for (Transition& t : own)
      if (t.to != kNoState || t.outputCare != 0) m.transitions.push_back(t);
  std::stable_sort(m.transitions.begin(), m.transitions.end(),
                   [](const Transition& a, const Transition& b) { return a.line < b.line; });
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

std::optional<StateMinimisation> MinimiseForLog(const Machine& machine,
                                                const StateMinimisationOptions& options,
                                                std::string& text) {
  std::optional<StateMinimisation> found;
  try {
    found = MinimiseStates(machine, options);
  } catch (const std::exception& e) {
    text = std::string("; not minimised: the minimised machine failed its own check (") + e.what() +
           ")";
    return std::nullopt;
  }
  if (!found) {
    text = "; not minimised";
    return std::nullopt;
  }
  text = Yosys::stringf("; minimised %d -> %d states", found->statesBefore, found->statesAfter);
  if (found->proven)
    text += " (proven)";
  else
    text += Yosys::stringf(" (at least %d%s)", found->lowerBound,
                           found->cut ? ", search cut short" : "");
  if (found->statesAfter >= found->statesBefore) return std::nullopt;
  return found;
}

}  // namespace ormelo::yosys

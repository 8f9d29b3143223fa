#pragma once

// The machine as every layer sees it: the readers produce it, the searches,
// the optimum and the writers take it. Nothing here knows a file format.
//
// Numbers over variables are read left to right, the leftmost variable the
// most significant bit: an input point over u1..uk has u1 at bit k - 1, a
// state code over x1..xK has x1 at bit K - 1, and a point of a next-state or
// output function over u1..uk x1..xK is (input << K) | code.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ormelo {

inline constexpr int32_t kNoState = -1;

// What any machine may have; a reader or a command may accept less.
inline constexpr int32_t kMachineMaxStates = 256;
inline constexpr int32_t kMachineMaxInputs = 32;
inline constexpr int32_t kMachineMaxOutputs = 64;
inline constexpr int32_t kMachineMaxBits = 8;

// A set of input points: input i is fixed to its bit of value where its bit
// of care is set, free elsewhere (value has no bits outside care).
struct InputCube {
  uint32_t value = 0;
  uint32_t care = 0;

  bool Contains(uint32_t point) const { return (point & care) == value; }
  bool Overlaps(const InputCube& o) const { return ((value ^ o.value) & care & o.care) == 0; }
  friend bool operator==(const InputCube&, const InputCube&) = default;
};

// One line of the machine: from a state under an input cube, go to a next
// state (or none: a don't-care) and give outputs. Output k is bit k of
// outputValue where bit k of outputCare is set; a don't-care elsewhere.
struct Transition {
  InputCube input;
  int32_t from = 0;       // state index
  int32_t to = kNoState;  // state index, or kNoState
  uint64_t outputValue = 0;
  uint64_t outputCare = 0;
  int32_t line = 0;  // where it was read, 0 when not from a file
  friend bool operator==(const Transition&, const Transition&) = default;
};

// States are numbered 0..StateCount()-1. A state and input point that no
// transition covers is a don't-care for every function. Transitions that
// overlap agree wherever both care (the readers see to it).
struct Machine {
  std::vector<std::string> stateNames;  // one per state
  int32_t resetState = kNoState;
  int32_t inputCount = 1;
  std::vector<std::string> inputNames;  // empty, or one per input
  int32_t outputCount = 0;
  std::vector<std::string> outputNames;  // empty, or one per output
  std::vector<Transition> transitions;

  int32_t StateCount() const { return static_cast<int32_t>(stateNames.size()); }
  // The state of that name, or kNoState.
  int32_t FindState(std::string_view name) const;
};

// What the machine does in one state at one input point: every transition
// that covers it, taken together (the first next state given; the outputs
// any of them cares for).
struct Response {
  int32_t to = kNoState;
  uint64_t outputValue = 0;  // no bits outside outputCare
  uint64_t outputCare = 0;
  bool Specified() const { return to != kNoState || outputCare != 0; }
  friend bool operator==(const Response&, const Response&) = default;
};
Response ResponseAt(const Machine& machine, int32_t state, uint32_t input);

// The point of a next-state or output function where the inputs read
// `input` and the code bits read `code`.
constexpr uint64_t FunctionPoint(uint32_t input, uint32_t code, int32_t bits) {
  return (uint64_t{input} << bits) | code;
}

// State codes of K bits, one per state, each read as the number x1..xK.
struct Encoding {
  int32_t bits = 0;
  std::vector<uint32_t> codes;  // index: state
  friend bool operator==(const Encoding&, const Encoding&) = default;
};

// ceil(log2 states), and 1 for one or two states.
int32_t MinimumCodeBits(int32_t states);

// Whether the encoding gives every state a distinct code of its width.
bool IsValidEncoding(const Machine& machine, const Encoding& encoding);

}  // namespace ormelo

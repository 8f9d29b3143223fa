#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/input_file.h"
#include "model/machine.h"

namespace ormelo {

// What a reader accepts. The messages for what lies beyond the defaults are
// the ones ormelo-solve has always printed.
struct Kiss2Limits {
  int32_t maxInputs = 1;
  int32_t maxStates = 8;
  int32_t maxOutputs = 16;
  bool anyCurrentState = false;  // '*' as a current state: every state
};

// What the machine model can hold.
inline constexpr Kiss2Limits kKiss2ModelLimits{kMachineMaxInputs, kMachineMaxStates,
                                               kMachineMaxOutputs, true};

// A KISS2 file: the machine, its states in the order their names first
// appear, its reset state from .r, one transition a line (a '*' line one
// per state); and the codes its .code lines give.
struct Kiss2File {
  Machine machine;
  std::vector<std::string> codes;  // per state; "" for a state without one
  // Likely mistakes that still give a machine, each one line
  // "FILE:LINE: warning: ...", in line order.
  std::vector<std::string> warnings;
};

// Its what() is the one line "FILE:LINE: what is wrong".
class Kiss2Error : public InputError {
 public:
  using InputError::InputError;
};

// fileName is only used in messages. Lines that overlap must agree on the
// next state and on every output both care for; else the error names both
// lines. Few states are not an error here: the caller decides what such a
// machine is good for.
Kiss2File ReadKiss2(std::string_view content, const std::string& fileName,
                    const Kiss2Limits& limits = {});

// Reads and parses the file at path ("-": standard input).
Kiss2File ReadKiss2File(const std::string& path, const Kiss2Limits& limits = {});

// Whether a file name says KISS2: it ends in .kiss2 or .kiss, in any case.
bool IsKiss2FileName(std::string_view path);

}  // namespace ormelo

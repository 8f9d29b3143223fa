#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/input_file.h"
#include "optimum/optimum.h"

namespace ormelo {

// A machine read from a KISS2 file. Its states are numbered 1..nstates
// (A..H) in the order their names first appear in the file.
struct Kiss2Machine {
  Machine machine;
  std::vector<std::string> stateNames;  // index state - 1
  int32_t resetState = 0;               // from .r; 0: none
  // From .code lines, index state - 1; "" for a state without one.
  std::vector<std::string> codes;
  // From .ilb and .ob: one name per input and per output, or none.
  std::vector<std::string> inputNames;
  std::vector<std::string> outputNames;
  // The same transitions as the search reads them: table[u][state],
  // states 1..8, 0 for an empty cell.
  int32_t table[2][10]{};
  // Likely mistakes that still give a machine, each one line
  // "FILE:LINE: warning: ...", in line order.
  std::vector<std::string> warnings;

  int32_t nstates() const { return machine.nstates; }
  int32_t outputCount() const { return machine.outputCount; }
  // The state of that name, or 0.
  int32_t FindState(std::string_view name) const;
};

// Its what() is the one line "FILE:LINE: what is wrong".
class Kiss2Error : public InputError {
 public:
  using InputError::InputError;
};

// fileName is only used in messages. Fewer than 6 states is not an error
// here: the caller decides what such a machine is good for.
Kiss2Machine ReadKiss2(std::string_view content, const std::string& fileName);

// Reads and parses the file at path ("-": standard input).
Kiss2Machine ReadKiss2File(const std::string& path);

// Whether a file name says KISS2: it ends in .kiss2 or .kiss, in any case.
bool IsKiss2FileName(std::string_view path);

}  // namespace ormelo

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/machine.h"
#include "run/run.h"
#include "search/transition_table.h"

namespace ormelo {

// One machine as a run reads it.
struct MachineInput {
  // The cells for the search, for a list or a table file; a KISS2 machine
  // goes to the search as a machine.
  std::optional<CellTexts> cells;
  Machine machine;
  bool named = false;                 // its state names are its own (KISS2), not A..H
  std::vector<std::string> codes;     // KISS2 .code lines, per state ("" for none)
  std::vector<std::string> warnings;  // "FILE:LINE: warning: ..."
};

// Reads the one machine of the options. Throws RunError (File) for a file
// that cannot be read or parsed.
MachineInput ReadMachine(const RunOptions& options);

// The reset state the options ask the optimum for: options.reset, or for a
// KISS2 machine the state of options.resetName or the file's .r state.
// Throws RunError (Usage) for a name the machine lacks.
int32_t OptimumReset(const RunOptions& options, const MachineInput& input);

}  // namespace ormelo

/*
 * Turns the options into one machine and settles which reset state the optimum must respect.
 * ReadMachine comes first, because OptimumReset looks names up in the machine it read and relies
 * on its named flag.
 */
#include "run/read.h"

#include <utility>

#include "io/cells.h"
#include "io/input_file.h"
#include "io/kiss2_reader.h"
#include "io/printable.h"
#include "io/table_file.h"

namespace ormelo {

MachineInput ReadMachine(const RunOptions& options) {
  MachineInput input;
  try {
    if (options.kiss2) {
      Kiss2File file = ReadKiss2File(*options.table, kKiss2ModelLimits);
      input.machine = std::move(file.machine);
      input.codes = std::move(file.codes);
      input.warnings = std::move(file.warnings);
      input.named = true;
    } else {
      // A cell list takes precedence over a table file. The cells are kept beside the machine
      // because their presence decides which Solve overload runs.
      input.cells = options.cells ? *CellsFromList(*options.cells) : ReadTableFile(*options.table);
      input.machine = MachineFromCells(*input.cells);
    }
  } catch (const InputError& error) {
    throw RunError(ErrorKind::File, error.what());
  }
  return input;
}

int32_t OptimumReset(const RunOptions& options, const MachineInput& input) {
  if (!input.named) return options.reset;
  // Tested before resetName, so the file's own state wins if both are set.
  if (options.resetFromFile) {
    if (input.machine.resetState == kNoState) {
      throw RunError(ErrorKind::Usage,
                     "--reset without a name takes the .r state, and the machine has none");
    }
    return input.machine.resetState;
  }
  if (options.resetName) {
    const int32_t state = input.machine.FindState(*options.resetName);
    if (state == kNoState) {
      throw RunError(ErrorKind::Usage, "--reset: '" + Printable(*options.resetName) +
                                           "' is not a state of the machine");
    }
    return state;
  }
  // A .r state nobody asked for does not constrain the optimum.
  return kNoState;
}

}  // namespace ormelo

#pragma once

// What one run of ormelo-solve does, below its options: read the machine,
// search the catalogue, find the optimum, print or export, one machine or a
// batch of them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "io/given_codes.h"
#include "model/machine.h"
#include "optimum/encoding_search.h"
#include "optimum/flip_flops.h"
#include "run/error.h"
#include "run/export.h"
#include "states/state_minimisation.h"

namespace ormelo {

using StateMinimiser = std::optional<StateMinimisation> (*)(const Machine&,
                                                            const StateMinimisationOptions&);

struct RunOptions {
  // Exactly one source.
  std::optional<std::string> cells;  // a 16-cell list
  std::optional<std::string> table;  // a table or KISS2 file, "-": standard input
  std::optional<std::string> batch;  // a file of 16-cell lists
  bool kiss2 = false;                // read table as KISS2

  bool json = false;
  bool trace = false;
  bool optimum = false;
  FlipFlopKind kind = FlipFlopKind::D;
  // The optimum's reset state: a state index, or for KISS2 a name, or the
  // file's .r state.
  int32_t reset = kNoState;
  std::optional<std::string> resetName;
  bool resetFromFile = false;
  // The encoding search: code bits (0: as few as hold the states), threads
  // (0: every core), its effort, time limit (0: none) and figure.
  int32_t bits = 0;
  int32_t threads = 0;
  int64_t effort = kDefaultEffort;
  double timeLimitSeconds = 0;
  CostFigure figure = CostFigure::Literals;
  // Stops the search as the time limit does (Ctrl-C), and a batch after
  // the line it is on.
  const std::atomic<bool>* stop = nullptr;
  std::function<void(const EncodingProgress&)> progress;
  std::function<void()> progressEnd;  // after each search, before anything is printed

  std::optional<ExportFormat> exportFormat;
  int32_t solution = 1;  // the catalogue solution to export, 1-based
  bool solutionGiven = false;
  // Write the export here, not to out: "-", or the file standard output or
  // error is, through that stream.
  std::optional<std::string> output;
  std::optional<std::string> module;  // the export's module or model name

  // Encode a machine of the fewest states that does the same from its
  // start (the optimum's reset state, else .r, else the first state), or
  // the given one where that costs less.
  bool minimiseStates = false;
  // Whatever it returns is checked against the given machine before use;
  // a parameter so that a failed check can be shown to print nothing.
  StateMinimiser minimiser = &MinimiseStates;
  // While the states are minimised, as progress is while encoding.
  std::function<void(const StateMinimisationProgress&)> stateProgress;

  bool sort = false;                    // solutions cheapest first
  std::optional<int32_t> onlySolution;  // print that solution alone
  bool strict = false;                  // the file's warnings are errors
  // The designer's own codes: a list, or the KISS2 file's .code lines.
  std::vector<GivenCode> codes;
  bool codesFromFile = false;
  bool given() const { return codesFromFile || !codes.empty(); }
  // One of several files: its name heads its result, and JSON is one line.
  std::optional<std::string> fileLabel;
  bool jsonLines = false;
};

using OptimumFinder = std::optional<EncodingResult> (*)(const Machine&, const EncodingOptions&);

// Writes whole reports (or the export) to out, so that an error later in
// the run never leaves half a result behind; err gets the export when
// --output names the file standard error is. Returns false when a table was
// refused (with a batch: any line). Throws RunError. The finder is a
// parameter so that a failing self-check can be shown to print nothing.
bool Run(const RunOptions& options, std::ostream& out, std::ostream& err,
         OptimumFinder findOptimum);

}  // namespace ormelo

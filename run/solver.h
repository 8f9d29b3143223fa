#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "io/report.h"
#include "model/machine.h"
#include "run/run.h"
#include "search/search.h"
#include "search/search_state.h"
#include "search/transition_table.h"
#include "text/line_sink.h"

namespace ormelo {

// The search and the optimum of one machine after another. One SearchState
// serves them all: it is about 2 MB, and a batch may hold thousands.
class Solver {
 public:
  // reset: the optimum's reset state, or kNoState.
  Solver(const RunOptions& options, OptimumFinder findOptimum, int32_t reset);

  // The report and what it points to stay valid until the next call.
  // Throws RunError: Refused for a reset state the machine lacks, Internal
  // for an optimum that fails its check.
  Report Solve(const CellTexts& cells);
  // A KISS2 machine keeps its state count, its names and its outputs;
  // codes: its .code lines, for --codes file.
  Report Solve(const Machine& machine, const std::vector<std::string>& codes = {});
  // The machine with its states minimised first; the optimum of the
  // minimised machine or of the given one, whichever costs less (with
  // --codes: the minimised one, whose states the codes name). Throws
  // RunError (Internal) for a minimised machine that fails its check.
  Report SolveMinimised(const Machine& machine);

 private:
  LineSink& Begin();
  Report Finish(StartOutcome outcome, std::string message);
  // A machine the catalogue does not take: the optimum alone.
  Report Beyond(bool named);
  void Optimise(Report& report);
  // The designer's codes under the machine, costed as the optimum is;
  // bits 0: as wide as they are.
  EncodingResult GivenOf(int32_t bits) const;

  const RunOptions& options_;
  OptimumFinder findOptimum_;
  int32_t reset_;
  // The optimum's time limit where not the options' (the alternatives of
  // a minimised machine share one).
  std::optional<double> timeLimit_;
  std::unique_ptr<SearchState> ws_;
  Machine machine_;
  std::vector<std::string> fileCodes_;
  NullSink nullSink_;
  LineCollector collector_;
  SearchHost host_;
};

}  // namespace ormelo

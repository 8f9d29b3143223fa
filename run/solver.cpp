#include "run/solver.h"

#include <stdexcept>

#include "io/cells.h"
#include "io/printable.h"
#include "text/text_forms.h"

namespace ormelo {

Solver::Solver(const RunOptions& options, OptimumFinder findOptimum, int32_t reset)
    : options_(options),
      findOptimum_(findOptimum),
      reset_(reset),
      ws_(std::make_unique<SearchState>()) {}

Report Solver::Solve(const CellTexts& cells) {
  std::string message;
  machine_ = MachineFromCells(cells);
  const StartOutcome outcome = StartSearch(*ws_, cells, Begin(), host_, message);
  return Finish(outcome, std::move(message));
}

Report Solver::Solve(const Machine& machine) {
  std::string message;
  machine_ = machine;
  const StartOutcome outcome = StartSearchMachine(*ws_, machine_, Begin(), host_, message);
  Report report = Finish(outcome, std::move(message));
  report.stateNames = &machine_.stateNames;
  if (outcome == StartOutcome::TooFew) report.nstates = machine_.StateCount();
  return report;
}

LineSink& Solver::Begin() {
  // The window switches this on when it is first shown, so a Start there
  // always writes the line-combo listing.
  ws_->TempoTrace = true;
  collector_.lines.clear();
  return options_.trace ? static_cast<LineSink&>(collector_) : nullSink_;
}

Report Solver::Finish(StartOutcome outcome, std::string message) {
  Report report = ReportSearch(*ws_, outcome, std::move(message));
  if (options_.trace) report.trace = &collector_.lines;
  report.optimumAsked = options_.optimum;
  if (outcome != StartOutcome::Searched) return report;
  if (reset_ >= ws_->nstates) {
    throw RunError(ErrorKind::Refused, "reset state " + std::string(StateLetter(reset_ + 1)) +
                                           " is not a state of this table (" +
                                           std::to_string(ws_->nstates) + " states)");
  }
  if (!options_.optimum) return report;
  // The optimum's reset state is the one asked for, not the file's.
  Machine free = machine_;
  free.resetState = kNoState;
  EncodingOptions encodingOptions;
  encodingOptions.kind = options_.kind;
  encodingOptions.resetState = reset_;
  const auto defect = [](const std::string& why) {
    return RunError(ErrorKind::Internal,
                    "the optimum failed its own check, so it is not printed (" + why + ")");
  };
  try {
    report.optimum = findOptimum_(free, encodingOptions);
  } catch (const std::logic_error& error) {
    throw defect(PrintableWhole(error.what()));
  }
  if (!report.optimum) throw defect("no optimum for a table the search accepted");
  report.machine = &machine_;
  return report;
}

}  // namespace ormelo

#include "run/solver.h"

#include <stdexcept>

#include "io/cells.h"
#include "io/given_codes.h"
#include "io/printable.h"
#include "optimum/optimum.h"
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
  fileCodes_.clear();
  const StartOutcome outcome = StartSearch(*ws_, cells, Begin(), host_, message);
  return Finish(outcome, std::move(message));
}

Report Solver::Solve(const Machine& machine, const std::vector<std::string>& codes) {
  std::string message;
  machine_ = machine;
  fileCodes_ = codes;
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
  report.givenAsked = options_.given();
  report.sorted = options_.sort;
  report.onlySolution = options_.onlySolution;
  if (outcome != StartOutcome::Searched) return report;
  if (reset_ >= ws_->nstates) {
    throw RunError(ErrorKind::Refused, "reset state " + std::string(StateLetter(reset_ + 1)) +
                                           " is not a state of this table (" +
                                           std::to_string(ws_->nstates) + " states)");
  }
  report.machine = &machine_;
  AddSolutionOutputs(report, machine_);
  if (options_.given()) report.given = GivenOf();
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
  return report;
}

EncodingResult Solver::GivenOf() const {
  constexpr int32_t kBits = 3;
  std::vector<GivenCode> given = options_.codes;
  const std::vector<std::string>& names = machine_.stateNames;
  std::string source = "--codes";
  if (options_.codesFromFile) {
    source = "--codes file";
    given.clear();
    for (size_t s = 0; s < names.size(); ++s) {
      if (s >= fileCodes_.size() || fileCodes_[s].empty()) {
        throw RunError(ErrorKind::Refused,
                       source + ": state '" + Printable(names[s]) + "' has no .code line");
      }
      given.push_back({names[s], fileCodes_[s]});
    }
  }
  Encoding encoding;
  encoding.bits = kBits;
  try {
    encoding.codes = ResolveCodes(given, names, machine_.StateCount(), kBits);
  } catch (const GivenCodesError& error) {
    throw RunError(ErrorKind::Refused, source + ": " + error.what());
  }
  std::optional<EncodingResult> costed;
  try {
    costed = CostEncoding(machine_, encoding, options_.kind);
  } catch (const std::logic_error& error) {
    throw RunError(ErrorKind::Internal,
                   "the given codes' equations failed their own check, so they are not printed (" +
                       PrintableWhole(error.what()) + ")");
  }
  if (!costed) throw RunError(ErrorKind::Internal, "the given codes could not be costed");
  return *std::move(costed);
}

}  // namespace ormelo

/*
 * Turns one machine after another into a Report. Both Solve overloads first store the machine and
 * its file codes in members, because Optimise and GivenOf read them from there. A machine that
 * suits the catalogue goes through the search and then Finish, while others go to Beyond, which
 * runs the optimum without a catalogue result. The report points into this object for its machine,
 * state names and trace lines, so the next call overwrites what an earlier report shows.
 */
#include "run/solver.h"

#include <stdexcept>

#include "io/cells.h"
#include "io/given_codes.h"
#include "io/printable.h"
#include "optimum/optimum.h"
#include "run/best_encoding.h"
#include "text/text_forms.h"

namespace ormelo {

// options is kept by reference, so the caller's RunOptions must outlive the solver. The reset
// state is not checked here, since its range depends on the state count of each machine solved
// later.
Solver::Solver(const RunOptions& options, OptimumFinder findOptimum, int32_t reset)
    : options_(options),
      findOptimum_(findOptimum),
      reset_(reset),
      ws_(std::make_unique<SearchState>()) {}

namespace {

// Zero bits means no width was asked for, which suits the catalogue's three-bit codes. Seven
// states with bits 4 give false, although the state count fits.
bool CatalogueTakes(const Machine& machine, int32_t bits) {
  const int32_t states = machine.StateCount();
  return machine.inputCount == 1 && states >= 6 && states <= 8 && (bits == 0 || bits == 3);
}

}  // namespace

Report Solver::Solve(const CellTexts& cells) {
  std::string message;
  machine_ = MachineFromCells(cells);
  fileCodes_.clear();
  const StartOutcome outcome = StartSearch(*ws_, cells, Begin(), host_, message);
  // A typed table is refused as it always was; one the catalogue cannot
  // take for its bits alone goes to the optimum.
  if (outcome == StartOutcome::Searched && !CatalogueTakes(machine_, options_.bits)) {
    // The finished search is dropped here: Beyond calls Begin again, which clears the trace lines
    // it collected.
    return Beyond(false);
  }
  return Finish(outcome, std::move(message));
}

Report Solver::Solve(const Machine& machine, const std::vector<std::string>& codes) {
  std::string message;
  machine_ = machine;
  fileCodes_ = codes;
  // A machine without states skips Beyond and takes its outcome from StartSearchMachine.
  // Minimising states bypasses the catalogue even for 6 to 8 states.
  if (machine_.StateCount() > 0 &&
      (!CatalogueTakes(machine_, options_.bits) || options_.minimiseStates)) {
    return Beyond(true);
  }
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
  // The collector is reused, so without this a batch would carry one machine's trace into the
  // next.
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
  // Tables that were not searched leave here without a machine, given codes or an optimum, and
  // their reset state is never checked.
  if (outcome != StartOutcome::Searched) return report;
  // reset_ counts from 0 and StateLetter from 1: with 6 states, reset_ 5 is the last one accepted,
  // and 6 is refused under the seventh letter.
  if (reset_ >= ws_->nstates) {
    throw RunError(ErrorKind::Refused, "reset state " + std::string(StateLetter(reset_ + 1)) +
                                           " is not a state of this table (" +
                                           std::to_string(ws_->nstates) + " states)");
  }
  report.machine = &machine_;
  AddSolutionOutputs(report, machine_);
  // Catalogue codes are three bits wide, so the width is fixed here instead of taken from the
  // codes. Running before Optimise lets refused codes end the run before the long encoding search.
  if (options_.given()) report.given = GivenOf(3);
  if (options_.optimum) Optimise(report);
  return report;
}

// The outcome is set to Searched though no catalogue result is used; catalogueRun tells the two
// apart. The optimum is marked as asked for even without the option, being the main result here.
Report Solver::Beyond(bool named) {
  Begin();
  Report report;
  report.outcome = StartOutcome::Searched;
  report.catalogueRun = false;
  const bool oneInputWindow =
      machine_.inputCount == 1 && machine_.StateCount() >= 6 && machine_.StateCount() <= 8;
  report.message = oneInputWindow ? "catalogue: needs 3 code bits"
                                  : "catalogue: needs one input and 6 to 8 states";
  report.nstates = machine_.StateCount();
  if (named) report.stateNames = &machine_.stateNames;
  if (options_.trace) report.trace = &collector_.lines;
  report.machine = &machine_;
  report.optimumAsked = true;
  report.givenAsked = options_.given();
  if (reset_ >= machine_.StateCount()) {
    throw RunError(ErrorKind::Refused, "reset state " + std::string(StateLetter(reset_ + 1)) +
                                           " is not a state of this table (" +
                                           std::to_string(machine_.StateCount()) + " states)");
  }
  if (options_.given()) report.given = GivenOf(options_.bits);
  Optimise(report);
  return report;
}

void Solver::Optimise(Report& report) {
  const int32_t states = machine_.StateCount();
  // For example, 2 bits hold 4 states, so a machine of 5 is refused. The shift is done in 64 bits
  // so that a large width does not overflow 32.
  if (options_.bits != 0 && states > (int64_t{1} << options_.bits)) {
    throw RunError(ErrorKind::Refused, "--bits " + std::to_string(options_.bits) + " holds " +
                                           std::to_string(int64_t{1} << options_.bits) +
                                           " states, and the machine has " +
                                           std::to_string(states));
  }
  // The optimum's reset state is the one asked for, not the file's.
  Machine free = machine_;
  // Only the copy loses its reset state, because report.machine points to machine_.
  free.resetState = kNoState;
  EncodingOptions encodingOptions;
  encodingOptions.kind = options_.kind;
  encodingOptions.resetState = reset_;
  encodingOptions.bits = options_.bits;
  encodingOptions.threads = options_.threads;
  encodingOptions.effort = options_.effort;
  encodingOptions.timeLimitSeconds = timeLimit_.value_or(options_.timeLimitSeconds);
  encodingOptions.figure = options_.figure;
  encodingOptions.stop = options_.stop;
  encodingOptions.progress = options_.progress;
  // The destructor calls progressEnd on every way out, including a throw, so the progress display
  // ends before the caller handles the error. The test matters: calling an empty std::function
  // throws, and a throw from a destructor ends the program.
  struct ProgressEnd {
    const std::function<void()>& end;
    ~ProgressEnd() {
      if (end) end();
    }
  } progressEnd{options_.progressEnd};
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
  report.figure = options_.figure;
}

EncodingResult Solver::GivenOf(int32_t bits) const {
  std::vector<GivenCode> given = options_.codes;
  const std::vector<std::string>& names = machine_.stateNames;
  std::string source = "--codes";
  if (options_.codesFromFile) {
    source = "--codes file";
    given.clear();
    for (size_t s = 0; s < names.size(); ++s) {
      // Codes are matched to states by index, so a list shorter than the names counts as missing
      // lines.
      if (s >= fileCodes_.size() || fileCodes_[s].empty()) {
        throw RunError(ErrorKind::Refused,
                       source + ": state '" + Printable(names[s]) + "' has no .code line");
      }
      given.push_back({names[s], fileCodes_[s]});
    }
  }
  // Beyond the catalogue the codes' own width is the default.
  if (bits == 0) bits = given.empty() ? 0 : static_cast<int32_t>(given[0].bits.size());
  if (bits < 1 || bits > kMachineMaxBits) {
    throw RunError(ErrorKind::Refused, source + ": codes of 1 to " +
                                           std::to_string(kMachineMaxBits) + " bits, got " +
                                           std::to_string(bits));
  }
  Encoding encoding;
  encoding.bits = bits;
  try {
    encoding.codes = ResolveCodes(given, names, machine_.StateCount(), bits);
  } catch (const GivenCodesError& error) {
    throw RunError(ErrorKind::Refused, source + ": " + error.what());
  }
  std::optional<EncodingResult> costed;
  try {
    // The same flip-flop kind as in Optimise keeps the two costs comparable.
    costed = CostCodes(machine_, encoding, options_.kind);
  } catch (const std::logic_error& error) {
    throw RunError(ErrorKind::Internal,
                   "the given codes' equations failed their own check, so they are not printed (" +
                       PrintableWhole(error.what()) + ")");
  }
  if (!costed) throw RunError(ErrorKind::Internal, "the given codes could not be costed");
  return *std::move(costed);
}

}  // namespace ormelo

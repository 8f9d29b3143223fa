// --minimise-states: the machine with the fewest states, or the given one
// where its encoding costs less.

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

#include "io/printable.h"
#include "run/solver.h"
#include "states/state_minimisation.h"

namespace ormelo {
namespace {

// Up to this many states an encoding is mostly proven in a fraction of a
// second, and the minimum machines' encodings differ widely: many are
// tried. Beyond, each would take the whole time limit.
constexpr int32_t kAlternativesUpTo = 8;
constexpr int32_t kAlternatives = 64;

// The figure the optimum minimised, then the other.
bool Cheaper(const EncodingResult& a, const EncodingResult& b, CostFigure figure) {
  if (figure == CostFigure::PlaTerms) {
    if (a.plaTerms != b.plaTerms) return a.plaTerms < b.plaTerms;
    return a.cost < b.cost;
  }
  if (a.cost != b.cost) return a.cost < b.cost;
  return a.plaTerms < b.plaTerms;
}

std::string Figure(const EncodingResult& r, CostFigure figure) {
  return figure == CostFigure::PlaTerms ? std::to_string(r.plaTerms) + " PLA terms"
                                        : std::to_string(r.cost.literals) + " literals";
}

// "26 literals against 51 for the given one", "9 literals, as many as ...".
std::string Against(const EncodingResult& kept, const EncodingResult& other, CostFigure figure,
                    const char* otherName) {
  const std::string a = Figure(kept, figure), b = Figure(other, figure);
  if (a == b) return a + ", as many as " + otherName;
  return a + " against " + b.substr(0, b.find(' ')) + " for " + otherName;
}

}  // namespace

Report Solver::SolveMinimised(const Machine& machine) {
  // One time limit for the whole run: the minimisation and every encoding
  // after it share it.
  const auto began = std::chrono::steady_clock::now();
  const auto shareLeft = [&](double parts) {
    const double limit = options_.timeLimitSeconds;
    if (limit <= 0) return;
    const double left =
        limit - std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    timeLimit_ = std::max(1e-3, left / parts);
  };
  StateMinimisationOptions minimise;
  minimise.start = reset_;
  minimise.timeLimitSeconds = options_.timeLimitSeconds;
  minimise.stop = options_.stop;
  minimise.threads = options_.threads;
  // --effort scales the cover search's budget as it does the encoding's.
  minimise.workBudget = kStateWorkBudget / kDefaultEffort * options_.effort;
  minimise.alternatives = kAlternatives;
  minimise.largerUpTo = kAlternativesUpTo;
  minimise.progress = options_.stateProgress;
  const auto failed = [](const std::string& why) {
    return RunError(ErrorKind::Internal,
                    "the minimised machine failed its own check, so it is not used (" +
                        PrintableWhole(why) + ")");
  };
  std::optional<StateMinimisation> found;
  {
    // The line goes before anything else is written, the encoding's own
    // progress included.
    struct ProgressEnd {
      const std::function<void()>& end;
      ~ProgressEnd() {
        if (end) end();
      }
    } progressEnd{options_.progressEnd};
    try {
      found = options_.minimiser(machine, minimise);
    } catch (const std::logic_error& error) {
      throw failed(error.what());
    }
  }
  if (!found) return Solve(machine);
  // Checked here as well, by the walk alone, whatever made them; but
  // MinimiseStates checks each by this very walk already, and on dense
  // lines the walk takes seconds.
  const int32_t start = reset_ != kNoState               ? reset_
                        : machine.resetState != kNoState ? machine.resetState
                                                         : 0;
  if (found->machines.empty()) throw failed("no machine");
  const bool checked = options_.minimiser == &MinimiseStates;
  const std::function<bool()> stopped = [&] {
    return (options_.stop && options_.stop->load()) ||
           (options_.timeLimitSeconds > 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() >=
                options_.timeLimitSeconds);
  };
  for (size_t i = 0; i < found->machines.size(); ++i) {
    const MinimisedMachine& m = found->machines[i];
    if (m.stateClass.size() != static_cast<size_t>(machine.StateCount()))
      throw failed("a class for each given state");
    // The given machine alone is not encoded from machines but as given.
    if (checked || found->givenOnly) continue;
    const std::optional<std::string> difference =
        BehaviourDifference(machine, start, m.machine, m.machine.resetState, stopped);
    if (!difference) {
      // Cut: the machines checked so far stay, the rest go; with none
      // checked, the given machine is kept.
      found->checkCut = found->cut = true;
      if (i == 0) {
        KeepOnlyTheGivenMachine(*found, machine, start);
      } else {
        found->machines.resize(i);
        found->fewestMachines = std::min(found->fewestMachines, static_cast<int32_t>(i));
      }
      break;
    }
    if (!difference->empty()) throw failed(*difference);
  }

  StateMinimisationFigures figures;
  figures.statesBefore = found->statesBefore;
  figures.statesAfter = found->statesAfter;
  figures.lowerBound = found->lowerBound;
  figures.proven = found->proven;
  figures.cut = found->cut;
  figures.givenNames = machine.stateNames;
  figures.classNames = found->machines[0].machine.stateNames;
  figures.stateClasses = found->machines[0].stateClass;

  const int32_t givenReset = reset_;
  const auto resetIn = [&](const MinimisedMachine& m) {
    return givenReset == kNoState ? kNoState : m.stateClass[static_cast<size_t>(givenReset)];
  };
  const auto solveAs = [&](const Machine& m, int32_t reset, double parts = 1) {
    reset_ = reset;
    if (!timeLimit_) shareLeft(parts);
    Report report = Solve(m);
    reset_ = givenReset;
    timeLimit_.reset();
    return report;
  };
  const auto finish = [&](Report report) {
    report.message = "catalogue: not run with --minimise-states";
    report.stateMinimisation = std::move(figures);
    return report;
  };

  if (found->givenOnly && found->checkCut) {
    // No minimised machine was checked in time, and none unchecked is
    // shown: the run goes on as without --minimise-states.
    figures.statesAfter = found->statesBefore;
    figures.proven = found->statesBefore == found->lowerBound;
    figures.cut = true;
    figures.classNames = machine.stateNames;
    figures.stateClasses.clear();
    for (int32_t s = 0; s < machine.StateCount(); ++s) figures.stateClasses.push_back(s);
    figures.keptMinimised = false;
    figures.why = std::string("kept the given machine: ") +
                  (options_.stop && options_.stop->load() ? "interrupted" : "the time limit came") +
                  " before a minimised machine was checked";
    return finish(solveAs(machine, givenReset));
  }
  if (found->statesAfter == found->statesBefore) {
    figures.keptMinimised = false;
    figures.why = found->cut ? "kept the given machine: the search, cut short, merged no two of "
                               "its states"
                             : "kept the given machine: no two of its states merge";
    return finish(solveAs(machine, givenReset));
  }
  if (options_.given()) {
    figures.why = "kept the minimised machine: --codes names its states";
    return finish(solveAs(found->machines[0].machine, resetIn(found->machines[0])));
  }
  // The given machine, then each minimised one: the first that costs least
  // is kept, so the given one only where it is cheaper. Each report points
  // at machine_, which ends up holding the machine kept.
  const size_t tries = found->statesAfter <= kAlternativesUpTo ? found->machines.size() : 1;
  // Too many states for --bits: only the minimised machine can be encoded.
  const bool givenFits =
      options_.bits == 0 || machine.StateCount() <= (int64_t{1} << options_.bits);
  if (!givenFits) {
    const MinimisedMachine& kept = found->machines[0];
    figures.why = "kept the minimised machine: the given one has too many states for --bits " +
                  std::to_string(options_.bits);
    return finish(solveAs(kept.machine, resetIn(kept)));
  }
  Report given = solveAs(machine, givenReset, 2);
  if (!given.optimum) return given;
  // Ties go to the fewest states, which come first.
  std::optional<Report> best;
  std::optional<EncodingResult> bestFewest;
  size_t chosen = 0;
  const size_t fewest = std::min(tries, static_cast<size_t>(found->fewestMachines));
  size_t triedFewest = 0;  // the time limit may end the tries early
  // Under a time limit each machine tried takes an equal share of what is
  // left: what a proven one leaves unused goes to those after it. The first
  // is always tried.
  const double limit = options_.timeLimitSeconds;
  for (size_t i = 0; i < tries; ++i) {
    if (options_.stop && options_.stop->load()) break;
    if (i > 0 && limit > 0 &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() >= limit)
      break;
    Report r = solveAs(found->machines[i].machine, resetIn(found->machines[i]),
                       static_cast<double>(tries - i));
    if (i < fewest) ++triedFewest;
    if (r.optimum && i < fewest &&
        (!bestFewest || Cheaper(*r.optimum, *bestFewest, options_.figure)))
      bestFewest = *r.optimum;
    if (r.optimum && (!best || Cheaper(*r.optimum, *best->optimum, options_.figure))) {
      best = std::move(r);
      chosen = i;
    }
  }
  const CostFigure figure = options_.figure;
  if (best && !Cheaper(*given.optimum, *best->optimum, figure)) {
    const MinimisedMachine& kept = found->machines[chosen];
    figures.classNames = kept.machine.stateNames;
    figures.stateClasses = kept.stateClass;
    if (chosen < fewest) {
      figures.why = "kept the minimised machine: " +
                    Against(*best->optimum, *given.optimum, figure, "the given one");
      if (triedFewest > 1) {
        figures.why += " (the cheapest of " + std::to_string(triedFewest) + " minimum machines)";
      }
    } else {
      // Fewer don't-cares lost can be worth a state.
      figures.why = "kept a minimised machine of one state more: " +
                    Against(*best->optimum, *given.optimum, figure, "the given one") +
                    (bestFewest ? ", " + Figure(*bestFewest, figure) + " at the fewest states"
                                : std::string());
    }
    machine_ = kept.machine;
    return finish(*std::move(best));
  }
  figures.keptMinimised = false;
  figures.why = "kept the given machine: " +
                (best ? Against(*given.optimum, *best->optimum, figure, "the minimised one")
                      : Figure(*given.optimum, figure)) +
                " (merged states lose don't-cares)";
  machine_ = machine;
  return finish(std::move(given));
}

}  // namespace ormelo

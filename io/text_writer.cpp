/*
 * Prints one report to a stream as plain text, from top to bottom, without changing it. A line
 * error or an outcome other than a finished search gives its message and ends the output there.
 * Otherwise the status line is followed by any state minimisation result, the catalogue solutions,
 * and the blocks for the designer's codes and the optimum, which share one routine and are told
 * apart by their title. One column formatter, built from the report, pads the state labels so that
 * the codes line up in each block.
 */
#include "io/text_writer.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "io/equation_text.h"
#include "io/printable.h"
#include "logic/equation.h"
#include "text/text_forms.h"

namespace ormelo {
namespace {

const char* FlipFlopTitle(FlipFlopKind kind) {
  switch (kind) {
    case FlipFlopKind::D: return "D";
    case FlipFlopKind::T: return "T";
    case FlipFlopKind::JK: return "JK";
  }
  // Reached only by a value outside the enumerators; it keeps a return on every path.
  return "D";
}

// A state as the listings show it: its own name padded to the widest one,
// or its letter.
class StateColumn {
 public:
  // Keeps a pointer to the report's names, not a copy, so the report must outlive the column.
  explicit StateColumn(const Report& report) : names_(report.stateNames) {
    if (names_) {
      for (const std::string& name : *names_) width_ = std::max(width_, name.size());
    }
  }
  std::string operator()(int32_t state) const {
    // States count from 1 and the names from 0, so state 0 must not be passed.
    return Pad(names_ ? std::string_view((*names_)[static_cast<size_t>(state - 1)])
                      : StateLetter(state));
  }
  std::string Header() const { return Pad("state"); }

 private:
  std::string Pad(std::string_view text) const {
    std::string out(text);
    // Two spaces always follow the text, and nothing is cut off: with width 5, "A" becomes seven
    // characters, as "state" does.
    out.resize(std::max(out.size(), width_) + 2, ' ');
    return out;
  }
  const std::vector<std::string>* names_;
  // The floor for the width, so that the heading still fits when all names are shorter.
  size_t width_ = 5;  // "state"
};

// full: with the shared cover's rows, the minimiser and whether the result
// is proven.
void WriteOptimum(std::ostream& out, const Machine& machine, const EncodingResult& optimum,
                  const StateColumn& column, bool full, std::string_view title = "optimum") {
  out << '\n'
      << title << "  " << FlipFlopTitle(optimum.kind) << " flip-flops  literals "
      << optimum.cost.literals << "  products " << optimum.cost.products;
  if (full) {
    out << "  pla-terms " << optimum.plaTerms << "  "
        << (optimum.exactMinimisation ? "exact" : "heuristic") << "\n  ";
    // Codes that were handed in carry no claim of being optimal, so the proof wording is left to
    // the optimum's title.
    if (title != "optimum") {
      out << "given codes";
    } else if (optimum.proven) {
      // A bound of 0 rules nothing out, so the last branch leaves it unsaid.
      out << "proven optimal";
    } else if (LowerBound(optimum) > 0) {
      out << "best found, not proven: lower bound " << LowerBound(optimum);
    } else {
      out << "best found, not proven";
    }
    if (title == "optimum" && optimum.stoppedBy == StoppedBy::TimeLimit)
      out << " (stopped by the time limit)";
    if (title == "optimum" && optimum.stoppedBy == StoppedBy::Interrupt) out << " (interrupted)";
  }
  out << '\n';
  out << "  " << column.Header();
  // One heading per code bit, run together: 3 bits give "x1x2x3".
  for (int32_t v = 1; v <= optimum.encoding.bits; ++v) out << 'x' << v;
  out << '\n';
  for (int32_t state = 1; state <= machine.StateCount(); ++state) {
    out << "  " << column(state)
        << CodeBits(optimum.encoding.codes[static_cast<size_t>(state - 1)], optimum.encoding.bits)
        << '\n';
  }
  for (const std::string& equation : NextStateTexts(machine, optimum))
    out << "  " << equation << '\n';
  for (const std::string& equation : OutputTexts(machine, optimum)) out << "  " << equation << '\n';
}

}  // namespace

void WriteText(std::ostream& out, const Report& report) {
  if (report.file) out << "file " << PrintableWhole(*report.file) << '\n';
  if (report.line) out << "line " << *report.line << '\n';
  // Must come before the switch: the outcome defaults to Empty, which would print the wrong reason
  // for a line that was not run.
  if (report.error) {
    out << *report.error << '\n';
    return;
  }
  switch (report.outcome) {
    case StartOutcome::TooFew:
      // The window shows this in a message box and leaves the status line empty.
      out << kTooFewStatesMessage << '\n';
      return;
    case StartOutcome::Empty:
      out << (report.stateNames ? "the machine has no states\n" : "no cell holds a state letter\n");
      return;
    case StartOutcome::Invalid: out << report.message << '\n'; return;
    case StartOutcome::Searched: break;
  }
  out << report.message << '\n';
  const StateColumn column(report);
  if (const auto& m = report.stateMinimisation) {
    out << "states  " << m->statesBefore << " before, " << m->statesAfter
        << " after minimisation, ";
    if (m->proven) {
      out << "proven minimum";
    } else {
      // A search that was cut short is mentioned only when the minimum is unproven.
      out << "best found, lower bound " << m->lowerBound << (m->cut ? " (search cut short)" : "");
    }
    out << '\n' << m->why << '\n';
  }
  // Returns before the solutions are read, since ws may be null here. The blocks take their long
  // form, having no catalogue listing beside them.
  if (!report.catalogueRun) {
    if (report.given) WriteOptimum(out, *report.machine, *report.given, column, true, "given");
    if (report.optimum) WriteOptimum(out, *report.machine, *report.optimum, column, true);
    return;
  }
  // Ties the letters to the machine's own names, for example "states  A = idle, B = run".
  if (report.stateNames) {
    out << "states";
    for (size_t i = 0; i < report.stateNames->size(); ++i) {
      out << (i ? ", " : "  ") << StateLetter(static_cast<int32_t>(i + 1)) << " = "
          << (*report.stateNames)[i];
    }
    out << '\n';
  }
  const SearchState& ws = *report.ws;
  // The index is the place in the order found, so sorting moves a solution but keeps its number:
  // index 12 prints as solution 13 wherever it comes. The figures are read by the same index and
  // need an entry for each stored solution.
  for (const int32_t i : SolutionOrder(report)) {
    const SolutionRecord& solution = ws.Solutions[i];
    const SolutionFigures& figures = report.figures[static_cast<size_t>(i)];
    out << "\nsolution " << i + 1 << "  cost " << solution.cost << "  literals " << figures.literals
        << "  products " << figures.products << '\n';
    out << "  " << column.Header() << "x1x2x3\n";
    for (int32_t state = 1; state <= ws.nstates; ++state) {
      out << "  " << column(state) << CodeText(StateCode(solution, state)) << '\n';
    }
    for (size_t e = 0; e < 3; ++e) {
      out << "  " << ws.SolutionEquations[i][e] << (figures.mended[e] ? "  (rebuilt)" : "") << '\n';
    }
    for (size_t k = 0; k < figures.outputs.size(); ++k) {
      out << "  " << OutputName(k) << " = " << CoverText(figures.outputs[k], VariableNames(1, 3))
          << '\n';
    }
  }
  // Beside the catalogue the blocks keep their old form unless the
  // optimum has more to say: another figure, or a search that did not
  // finish.
  const bool full =
      report.figure != CostFigure::Literals || (report.optimum && !report.optimum->proven);
  // One flag serves both blocks, so an unproven optimum also puts the given codes in the long
  // form.
  if (report.given) WriteOptimum(out, *report.machine, *report.given, column, full, "given");
  if (report.optimum) WriteOptimum(out, *report.machine, *report.optimum, column, full);
  if (const std::string comparison = OptimumComparison(report); !comparison.empty()) {
    out << '\n' << comparison << '\n';
  }
}

}  // namespace ormelo

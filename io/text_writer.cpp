#include "io/text_writer.h"

#include "text/text_forms.h"

namespace ormelo {
namespace {

const char* FlipFlopTitle(FlipFlopKind kind) {
  switch (kind) {
    case FlipFlopKind::D: return "D";
    case FlipFlopKind::T: return "T";
    case FlipFlopKind::JK: return "JK";
  }
  return "D";
}

void WriteOptimum(std::ostream& out, const Optimum& optimum, int32_t nstates) {
  out << "\noptimum  " << FlipFlopTitle(optimum.kind) << " flip-flops  literals "
      << optimum.literals << "  products " << optimum.products << '\n';
  out << "  state  x1x2x3\n";
  for (int32_t state = 1; state <= nstates; ++state) {
    out << "  " << StateLetter(state) << "      "
        << CodeText(optimum.codes[static_cast<size_t>(state - 1)]) << '\n';
  }
  for (const std::string& equation : optimum.equations) out << "  " << equation << '\n';
}

}  // namespace

void WriteText(std::ostream& out, const Report& report) {
  if (report.line) out << "line " << *report.line << '\n';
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
      out << "no cell holds a state letter\n";
      return;
    case StartOutcome::Invalid:
      out << report.message << '\n';
      return;
    case StartOutcome::Searched:
      break;
  }
  out << report.message << '\n';
  const SearchState& ws = *report.ws;
  for (int32_t i = 0; i < ws.SolutionCount; ++i) {
    const SolutionRecord& solution = ws.Solutions[i];
    const SolutionFigures& figures = report.figures[static_cast<size_t>(i)];
    out << "\nsolution " << i + 1 << "  cost " << solution.cost << "  literals "
        << figures.literals << '\n';
    out << "  state  x1x2x3\n";
    for (int32_t state = 1; state <= ws.nstates; ++state) {
      out << "  " << StateLetter(state) << "      " << CodeText(StateCode(solution, state)) << '\n';
    }
    for (size_t e = 0; e < 3; ++e) {
      out << "  " << ws.SolutionEquations[i][e] << (figures.mended[e] ? "  (rebuilt)" : "")
          << '\n';
    }
  }
  if (report.optimum) WriteOptimum(out, *report.optimum, report.nstates);
}

}  // namespace ormelo

#include "io/report.h"

#include <utility>

#include "logic/minimize.h"

namespace ormelo {

Report ReportSearch(const SearchState& ws, StartOutcome outcome, std::string label11) {
  Report report;
  report.outcome = outcome;
  report.label11 = std::move(label11);
  if (outcome == StartOutcome::Searched) {
    report.ws = &ws;
    report.nstates = ws.nstates;
    report.dccount = ws.DCcount;
    report.lineCombos = ws.LineComboCount;
    report.triples = ws.LineComboCount >= 3 ? ws.Lcombos.LcomboCount : 0;
    for (int32_t i = 0; i < ws.SolutionCount; ++i) {
      SolutionFigures figures;
      for (int32_t v = 1; v <= 3; ++v) {
        figures.literals += EquationLiterals(ws.SolutionEquations[i][v - 1]);
        figures.mended[static_cast<size_t>(v - 1)] = (ws.SolutionMended[i] >> v) & 1;
      }
      report.figures.push_back(figures);
    }
  } else if (outcome == StartOutcome::TooFew) {
    // The count that was read, as the table holds it.
    for (int32_t k = 1; k <= 8; ++k) report.nstates += ws.TransitionTable[0][k] > 0 ? 1 : 0;
  }
  return report;
}

Report ReportLineError(size_t line, std::string error) {
  Report report;
  report.error = std::move(error);
  report.line = line;
  return report;
}

int32_t EquationLiterals(std::string_view equation) {
  const size_t equals = equation.find(" = ");
  if (equals == std::string_view::npos) return 0;
  const std::optional<SopSize> size = SumOfProductsSize(equation.substr(equals + 3));
  return size ? size->literals : 0;
}

std::string_view StatusName(const Report& report) {
  if (report.error) return "error";
  switch (report.outcome) {
    case StartOutcome::Searched: return "searched";
    case StartOutcome::Invalid: return "invalid";
    case StartOutcome::TooFew: return "too_few";
    case StartOutcome::Empty: return "empty";
  }
  return "invalid";
}

std::string_view FlipFlopName(FlipFlopKind kind) {
  switch (kind) {
    case FlipFlopKind::D: return "d";
    case FlipFlopKind::T: return "t";
    case FlipFlopKind::JK: return "jk";
  }
  return "d";
}

std::string SolutionCode(const SolutionRecord& solution, int32_t state) {
  const int32_t bit = 1 << (state - 1);
  std::string code;
  code += (solution.x1 & bit) ? '1' : '0';
  code += (solution.x2 & bit) ? '1' : '0';
  code += (solution.x3 & bit) ? '1' : '0';
  return code;
}

std::string CodeBits(uint8_t code) {
  std::string bits;
  for (int bit = 2; bit >= 0; --bit) bits += (code >> bit) & 1 ? '1' : '0';
  return bits;
}

}  // namespace ormelo

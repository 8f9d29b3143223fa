#include "io/report.h"

#include <utility>

#include "io/encode.h"

namespace ormelo {

Report ReportSearch(const SearchState& ws, StartOutcome outcome, std::string message) {
  Report report;
  report.outcome = outcome;
  report.message = std::move(message);
  // The window splits this message over two labels; a reader of the tool's
  // output wants it whole.
  if (outcome == StartOutcome::Searched && ws.SolutionCount == 0) {
    report.message += ' ';
    report.message += kNoSolutionDetail;
  }
  if (outcome == StartOutcome::Searched) {
    report.ws = &ws;
    report.nstates = ws.nstates;
    report.dccount = ws.DCcount;
    report.lineCombos = ws.LineComboCount;
    report.triples = ws.TripleCount;
    report.tried = ws.Tried;
    for (int32_t i = 0; i < ws.SolutionCount; ++i) {
      SolutionFigures figures;
      for (const Cover& cover : CatalogueCovers(ws, i)) figures.literals += cover.Cost().literals;
      for (int32_t v = 1; v <= 3; ++v) figures.mended[static_cast<size_t>(v - 1)] = (ws.SolutionMended[i] >> v) & 1;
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

}  // namespace ormelo

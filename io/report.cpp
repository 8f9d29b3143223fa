/*
 * Collects the outcome of a catalogue search in a Report and derives from it what is shown: the
 * order of solutions, the comparison with the optimum and the status names. ReportSearch fills one
 * entry of figures per solution; AddSolutionOutputs may then replace the costs, so it has to run
 * before SolutionOrder or OptimumComparison reads them. Solutions are held by 0-based index and
 * shown to people as index + 1. The report points at the SearchState instead of copying it, so
 * that state must outlive it.
 */
#include "io/report.h"

#include <algorithm>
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
  // Just this outcome sets ws and the figures, so the functions below take a null ws to mean no
  // solutions.
  if (outcome == StartOutcome::Searched) {
    report.ws = &ws;
    report.nstates = ws.nstates;
    report.dccount = ws.DCcount;
    report.lineCombos = ws.LineComboCount;
    report.triples = ws.TripleCount;
    report.tried = ws.Tried;
    for (int32_t i = 0; i < ws.SolutionCount; ++i) {
      SolutionFigures figures;
      // The covers are costed one by one and summed; a product that two covers share counts twice.
      for (const Cover& cover : CatalogueCovers(ws, i)) {
        figures.literals += cover.Cost().literals;
        figures.products += cover.Cost().products;
      }
      // Bits 1 to 3 of the mask go to entries 0 to 2, and bit 0 is not read: a mask of 4 sets
      // mended[1].
      for (int32_t v = 1; v <= 3; ++v)
        figures.mended[static_cast<size_t>(v - 1)] = (ws.SolutionMended[i] >> v) & 1;
      report.figures.push_back(figures);
    }
  } else if (outcome == StartOutcome::Invalid) {
    // The window keeps the bare message; here there is room for why.
    int32_t counts[2] = {0, 0};
    // Rows are input values, columns run from 1 to 8, and an entry above 0 counts as a letter that
    // was read.
    for (int u = 0; u < 2; ++u)
      for (int32_t k = 1; k <= 8; ++k) counts[u] += ws.TransitionTable[u][k] > 0 ? 1 : 0;
    report.message += ": " + std::to_string(counts[0]) + " state letters for input 0, " +
                      std::to_string(counts[1]) + " for input 1";
  } else if (outcome == StartOutcome::TooFew) {
    // The count that was read, as the table holds it.
    for (int32_t k = 1; k <= 8; ++k) report.nstates += ws.TransitionTable[0][k] > 0 ? 1 : 0;
  }
  return report;
}

void AddSolutionOutputs(Report& report, const Machine& machine) {
  // Without outputs the costs from ReportSearch stay as they are.
  if (!report.ws || machine.outputCount == 0) return;
  const SearchState& ws = *report.ws;
  for (int32_t i = 0; i < ws.SolutionCount && static_cast<size_t>(i) < report.figures.size(); ++i) {
    const EncodingResult solution = EncodeSolution(machine, ws, i);
    SolutionFigures& figures = report.figures[static_cast<size_t>(i)];
    figures.literals = solution.cost.literals;
    figures.products = solution.cost.products;
    figures.outputs = solution.outputs;
  }
}

std::vector<int32_t> SolutionOrder(const Report& report) {
  std::vector<int32_t> order;
  const int32_t count = report.ws ? report.ws->SolutionCount : 0;
  for (int32_t i = 0; i < count && static_cast<size_t>(i) < report.figures.size(); ++i) {
    // onlySolution is a 1-based number; one that no solution has leaves the order empty.
    if (!report.onlySolution || *report.onlySolution == i + 1) order.push_back(i);
  }
  if (report.sorted) {
    auto key = [&](int32_t i) {
      const SolutionFigures& f = report.figures[static_cast<size_t>(i)];
      return SopCost{f.literals, f.products};
    };
    // Stability keeps solutions of equal cost in catalogue order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return key(a) < key(b); });
  }
  return order;
}

// Compares the optimum with the cheapest solution shown; empty when there is no optimum or nothing
// is shown.
std::string OptimumComparison(const Report& report) {
  const std::vector<int32_t> shown = SolutionOrder(report);
  if (!report.optimum || shown.empty()) return "";
  auto cost = [&](int32_t i) {
    const SolutionFigures& f = report.figures[static_cast<size_t>(i)];
    return SopCost{f.literals, f.products};
  };
  int32_t best = shown[0];
  for (const int32_t i : shown) {
    // The index breaks ties, so the solution named does not depend on whether the list was sorted.
    if (cost(i) < cost(best) || (cost(i) == cost(best) && i < best)) best = i;
  }
  const int32_t optimum = report.optimum->cost.literals;
  const int32_t solution = report.figures[static_cast<size_t>(best)].literals;
  std::string text = "optimum: " + std::to_string(optimum) + " literals, ";
  if (optimum == solution) {
    text += "as many as";
  } else {
    // The subtraction is turned round to stay positive: 9 against 12 reads "3 fewer than", 12
    // against 9 "3 more than".
    text += std::to_string(optimum < solution ? solution - optimum : optimum - solution);
    text += optimum < solution ? " fewer than" : " more than";
  }
  return text + " solution " + std::to_string(best + 1);
}

Report ReportLineError(size_t line, std::string error) {
  Report report;
  report.error = std::move(error);
  report.line = line;
  return report;
}

std::string_view StatusName(const Report& report) {
  // Goes first because ReportLineError leaves outcome at its default, which says nothing about the
  // failed line.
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

std::string_view CostFigureName(CostFigure figure) {
  return figure == CostFigure::PlaTerms ? "pla-terms" : "literals";
}

// The bound is in the unit the search minimised, PLA terms or literals, so bounds of results with
// different figures cannot be compared.
int32_t LowerBound(const EncodingResult& result) {
  return result.figure == CostFigure::PlaTerms ? result.plaLowerBound : result.lowerBound.literals;
}

}  // namespace ormelo

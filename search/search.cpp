#include "search/search.h"

#include "patterns/patterns.h"
#include "search/equation_check.h"
#include "text/text_forms.h"
#include "text/trace.h"

namespace ormelo {

namespace {

constexpr size_t kTextReserve = 64;

void TraceLineComboListing(const SearchState& ws, LineSink& trace) {
  trace.TraceLine("<TEMPO>");
  for (int32_t i = 0; i < ws.LineComboCount; ++i) {
    const LineCombo& lc = ws.LineCombos[i];
    const PatternRecord& r = LookupPattern(lc.pattern);
    trace.TraceLine(Format("%d:  %d", i, lc.pattern) + "  " + BitwordBinary(lc.Xassign, 8) + "\t" +
                    Format("%i", r.pattrn0) + "  " + ConstraintLabel(lc.const0) + " " +
                    BitwordLetters(lc.Bitword0) + "\t" + Format("%i", r.pattrn1) + "  " +
                    ConstraintLabel(lc.const1) + " " + BitwordLetters(lc.Bitword1) +
                    Format("   %d", lc.overlap) + Format("   %d", lc.cost));
  }
  trace.TraceLine("</TEMPO>");
}

void BuildEquationTexts(SearchState& ws) {
  for (int32_t v = 1; v <= 3; ++v) {
    const LineCombo& e = ws.LineCombos[ws.LineOf(v)];
    const int32_t* s0 = ws.LineHalf(v, 0).data();
    const int32_t* s1 = ws.LineHalf(v, 1).data();
    std::string& term0 = ws.TermText[v][0];
    const std::string& term1 = ws.TermText[v][1];
    if (e.pattern == 16) {
      // The one slot of half 0 outside half 1, with a neighbour from half 1.
      const int32_t p = FirstNotListed(s0, s1);
      if (p > 0) {
        term0 = e.exchanged ? "u" : "u'";
        term0 += AdjacentTermText(ws.checks, s1, p);
      }
    }
    std::string& text = ws.EquationText[v];
    text = EquationPrefix(v);
    if (term0.empty()) {
      text += term1;
    } else if (term1.empty()) {
      text += term0;
    } else {
      text += term0;
      text += " + ";
      text += term1;
    }
  }
}

// Returns false when the store is full: the search ends there.
bool RecordSolution(SearchState& ws, LineSink& trace, int32_t cost) {
  if (ws.SolutionCount == MaxSolutions) return false;
  const int32_t k = ws.SolutionCount;
  trace.TraceLine("");
  trace.TraceLine(Format("*** SOLUTION FOUND (%d) :", k));
  trace.TraceLine(Format("L1, L2, L3:    %i  %i  %i", ws.L1, ws.L2, ws.L3));
  static constexpr const char* kAssignment[4] = {"", "x1 assignment: ", "x2 assignment: ",
                                                 "x3 assignment: "};
  for (int32_t v = 1; v <= 3; ++v) {
    TraceXassignment(trace, kAssignment[v], ws.checks.Xassign(v), ws.LineOf(v),
                     ws.LineHalf(v, 0).data(), ws.LineHalf(v, 1).data(),
                     ws.LineCombos[ws.LineOf(v)].pattern);
  }

  BuildEquationTexts(ws);
  ws.SolutionMended[k] = MendEquations(ws);
  trace.TraceLine("Eq1:  " + ws.EquationText[1]);
  trace.TraceLine("Eq2 :  " + ws.EquationText[2]);
  trace.TraceLine("Eq3 :  " + ws.EquationText[3]);
  const int32_t computed = EquationCost(ws.EquationText[1]) + EquationCost(ws.EquationText[2]) +
                           EquationCost(ws.EquationText[3]);
  trace.TraceLine("ComputedCost:  " + Format("%i", computed));

  ws.Solutions[k] = {ws.BitwordXassign1, ws.BitwordXassign2, ws.BitwordXassign3, cost};
  for (int32_t v = 1; v <= 3; ++v) {
    ws.SolutionEquations[k][v - 1] = ws.EquationText[v];
    ws.SolutionLines[k][v - 1] = ws.LineOf(v);
  }
  ++ws.SolutionCount;
  return true;
}

// False when the search is to end.
bool TryTriple(SearchState& ws, LineSink& trace, SearchHost& host, int32_t m) {
  ws.Trial = m;
  ws.checks.ComboOfInterest = IsComboOfInterest() || ws.TraceAllTrials;
  const int32_t l1 = ws.Lcombos.a[m];
  const int32_t l2 = ws.Lcombos.b[m];
  const int32_t l3 = ws.Lcombos.c[m];
  if (ws.checks.ComboOfInterest) {
    trace.TraceLine("** the combo of interest is being tried");
    trace.TraceLine("checking  L1, L2, L3:  " + Format("%i  %i  %i", l1, l2, l3));
    trace.TraceLine("m:  " + Format("%d", m));
  }
  if (PauseHere(m)) trace.TraceLine("we're at 677");
  if (!SpreadTriple(ws, l1, l2, l3)) return true;
  for (auto& terms : ws.TermText) {
    terms[0].clear();
    terms[1].clear();
  }
  if (!CheckLine(ws, 1, ws.L1, &host) || !CheckLine(ws, 2, ws.L2, &host) ||
      !CheckLine(ws, 3, ws.L3, &host))
    return true;
  const int32_t cost =
      ws.LineCombos[ws.L1].cost + ws.LineCombos[ws.L2].cost + ws.LineCombos[ws.L3].cost;
  if (!RecordSolution(ws, trace, cost)) return false;
  host.ProcessMessages();
  return !host.StopRequested();
}

}  // namespace

SearchState::SearchState() {
  for (auto& terms : TermText) {
    terms[0].reserve(kTextReserve);
    terms[1].reserve(kTextReserve);
  }
  for (auto& text : EquationText) text.reserve(kTextReserve);
}

SearchStatus RunSearch(SearchState& ws, LineSink& trace, SearchHost& host) {
  ws.SolutionCount = 0;
  ws.PatternTrace = false;
  ws.checks.trace = &trace;
  BuildSlotCombos(ws.SlotCombos, 8);

  BuildLineCombos(ws, trace);
  trace.TraceLine(Format("last L:   %d", ws.LineComboCount));
  if (ws.TempoTrace) TraceLineComboListing(ws, trace);

  for (size_t i = 0; i < kLiteralTexts.size(); ++i) ws.checks.LiteralText[i] = kLiteralTexts[i];
  trace.TraceLine("L: " + Format("%d", ws.LineComboCount));
  if (ws.LineComboCount >= 3) {
    BuildLcombos(ws.Lcombos, ws.LineComboCount);
    trace.TraceLine("");
    trace.TraceLine("Lcombos: " + Format("%d", ws.Lcombos.LcomboCount));
    for (int32_t m = 0; m < ws.Lcombos.LcomboCount; ++m)
      if (!TryTriple(ws, trace, host, m)) break;
    if (ws.SolutionCount == 0) trace.TraceLine("No solution found within current pattern table limits");
  }
  ws.checks.trace = nullptr;

  SearchStatus status;
  if (ws.SolutionCount == 0) {
    status.Label11 = "No solution found within current";
    status.Label18 = "pattern table limits";
  } else {
    status.Label11 = Format("%d", ws.SolutionCount) + " solutions found";
  }
  return status;
}

StartOutcome StartSearch(SearchState& ws, const CellTexts& cells, LineSink& trace,
                         SearchHost& host, std::string& label11, std::string& label18) {
  label11.clear();
  label18.clear();
  const int32_t n = ReadTransitionTable(ws, cells, label11);
  if (n == 0) return label11.empty() ? StartOutcome::Empty : StartOutcome::Invalid;
  if (n <= 5) return StartOutcome::TooFew;
  PrepareStateLists(ws, n, trace);
  SearchStatus status = RunSearch(ws, trace, host);
  label11 = std::move(status.Label11);
  label18 = std::move(status.Label18);
  return StartOutcome::Searched;
}

StartOutcome StartSearchTable(SearchState& ws, const int32_t table[2][10], int32_t nstates,
                              LineSink& trace, SearchHost& host, std::string& label11,
                              std::string& label18) {
  label11.clear();
  label18.clear();
  for (int32_t u = 0; u < 2; ++u)
    for (int32_t k = 0; k < 10; ++k) ws.TransitionTable[u][k] = table[u][k];
  if (nstates <= 0) return StartOutcome::Empty;
  if (nstates <= 5) return StartOutcome::TooFew;
  PrepareStateLists(ws, nstates, trace);
  SearchStatus status = RunSearch(ws, trace, host);
  label11 = std::move(status.Label11);
  label18 = std::move(status.Label18);
  return StartOutcome::Searched;
}

}  // namespace ormelo

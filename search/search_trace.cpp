/*
 * Turns the search's working state into lines of the diagnostic trace. The hooks read the triple,
 * state lists and check results straight from SearchWork, so each must be called while the step it
 * reports is still the current one. Hooks for a pattern or a fit build their text in a buffer lent
 * by the caller; those for spreading, uniqueness and line checks write to the sink in Checks, and
 * only when the trial is marked as of interest. Pause texts follow a separate test on the trial's
 * index, so they can appear in a trial that is otherwise untraced.
 */
#include "search/search_trace.h"

#include "text/text_forms.h"
#include "text/trace.h"
#include "text/trace_markers.h"

namespace ormelo {

namespace {

// One half of a stored line combo's entry line: its states and its code.
void AppendStoredHalf(std::string& line, const StateList& list, int32_t nstates, int32_t code) {
  // Prints exactly nstates entries, whatever they hold; TraceFound below stops at the first zero
  // instead.
  for (int32_t i = 0; i < nstates; ++i) line += StateLetter(list[static_cast<size_t>(i)]);
  line += "  ";
  AppendInt(line, code);
  line += "     ";
}

// One half of a line combo in the listing.
void AppendListedHalf(std::string& line, int32_t pattrn, int32_t code, int32_t bitword) {
  line += '\t';
  AppendInt(line, pattrn);
  line += "  ";
  line += ConstraintLabel(code);
  line += ' ';
  line += BitwordLetters(bitword);
}

// Overwrites line, then lists the states up to the first zero or nstates entries, whichever comes
// first, so a short list needs no separate count.
void TraceFound(LineSink& trace, std::string& line, const char* prefix, const StateList& list,
                int32_t nstates) {
  line = prefix;
  for (int32_t i = 0; i < nstates && list[static_cast<size_t>(i)] > 0; ++i) {
    line += ' ';
    line += StateLetter(list[static_cast<size_t>(i)]);
  }
  trace.TraceLine(line);
}

// The trace sink of a traced trial, or nullptr.
LineSink* TrialSink(const SearchWork& w) {
  // Checks.Trace may itself be null, so callers test the result even for a trial of interest.
  return w.Checks.ComboOfInterest ? w.Checks.Trace : nullptr;
}

// Does not look at ComboOfInterest: the trial's index alone decides, provided there is a sink.
void PauseLine(const SearchWork& w, const char* text) {
  if (PauseHere(w.Trial) && w.Checks.Trace) w.Checks.Trace->TraceLine(text);
}

}  // namespace

// Leaves before any formatting when the sink keeps nothing, since this text would otherwise be
// built for nothing. The caller's line is overwritten, not appended to, which lets one string
// serve many calls without allocating afresh.
void TracePatternHeader(LineSink& trace, std::string& line, int32_t p, const PatternRecord& r) {
  if (!trace.Keeps()) return;
  line = "pat ";
  AppendInt(line, p);
  line += ":  ";
  AppendInt(line, r.cost);
  line += "  ";
  AppendInt(line, r.pattrn0);
  line += "  ";
  AppendInt(line, r.const0);
  line += "   ";
  AppendInt(line, r.pattrn1);
  line += "   ";
  AppendInt(line, r.const1);
  line += "   ";
  AppendInt(line, r.overlap);
  trace.TraceLine(line);
}

// Writes four lines through the one buffer. Count0, Count1 and both state lists come from the fit
// held in SearchWork, and DCused is whatever the latest check left in Checks, so the call belongs
// before the next fit or check replaces them. The overlap the pattern asks for and the one passed
// in are printed side by side for comparison.
void TraceFit(LineSink& trace, std::string& line, const SearchState& ws, int32_t p,
              const PatternRecord& r, int32_t c, int32_t overlap) {
  const SearchWork& w = Work(ws);
  line = marks::kFitCounts;
  AppendInt(line, w.Count0);
  line += "  ";
  AppendInt(line, r.pattrn0);
  line += "    ";
  AppendInt(line, w.Count1);
  line += "  ";
  AppendInt(line, r.pattrn1);
  trace.TraceLine(line);
  StatesTextInto(line, "States0:  ", w.States0.data());
  trace.TraceLine(line);
  StatesTextInto(line, "States1:  ", w.States1.data());
  trace.TraceLine(line);
  line = "Pattern, nCombo, overlap, GetOverlap, DCused:  ";
  AppendInt(line, p);
  line += "   ";
  AppendInt(line, c);
  line += "   ";
  AppendInt(line, r.overlap);
  line += "   ";
  AppendInt(line, overlap);
  line += "    ";
  AppendInt(line, w.Checks.DCused);
  trace.TraceLine(line);
}

// Expects the same fit to be in States0 and States1 as TraceFit does; c picks the four table rows
// of its slot combo.
void TraceFitPassed(LineSink& trace, std::string& line, const SearchState& ws, int32_t c) {
  const SearchWork& w = Work(ws);
  trace.TraceLine("overlap passed");
  TraceFound(trace, line, "states found for 0: ", w.States0, w.nstates);
  TraceFound(trace, line, "states found for 1: ", w.States1, w.nstates);
  const int32_t* rows = w.SlotCombos.entry[c];
  line = "tablerows: ";
  for (int32_t i = 0; i < 4; ++i) {
    if (i) line += ' ';
    AppendInt(line, rows[i]);
  }
  trace.TraceLine(line);
}

// Entry e must already be stored, because its assignment, Bitwords and DCused are read back from
// LineCombos. The halves are not kept there: they come from States0 and States1, which must still
// hold the fit that produced the entry.
void TraceStoredLineCombo(LineSink& trace, std::string& line, const SearchState& ws, int32_t e,
                          const PatternRecord& r) {
  if (!trace.Keeps()) return;
  const SearchWork& w = Work(ws);
  const LineCombo& lc = w.LineCombos[e];
  if (marks::IsMarkedXassignment(lc.Xassign)) {
    trace.TraceLine(marks::kXassignment);
    if (marks::IsMarkedHalf0(lc.Bitword0)) trace.TraceLine(marks::kXassignmentHalf0);
    line = "*** x-assignment:  ";
    for (int32_t s = 1; s <= 8; ++s) line += (lc.Xassign >> (s - 1)) & 1 ? " 1" : " 0";
    trace.TraceLine(line);
  }
  // The trigger is the entry's index e, not its pattern number; the two tests here are independent
  // of each other and of the marked assignments above.
  if (e == marks::kEntryWithPattern)
    trace.TraceLine(Format("P, const0 for 100:  %d     %d", lc.pattern, r.const0));
  if (e == marks::kEntryWithBitwords)
    trace.TraceLine(Format("entry %d (with bitwords):    %x / %d     %x / %d    %d    %d", e,
                           static_cast<unsigned>(lc.Bitword0), r.const0,
                           static_cast<unsigned>(lc.Bitword1), r.const1, r.overlap, lc.pattern));
  line = "entry ";
  AppendInt(line, e);
  line += ":         ";
  AppendInt(line, lc.DCused);
  line += "  ";
  // State 1 is the lowest bit but is printed first, so the digits run opposite to the usual binary
  // notation: an Xassign of 0xCA gives 01010011.
  for (int32_t s = 1; s <= 8; ++s) line += (lc.Xassign >> (s - 1)) & 1 ? '1' : '0';
  line += "    ";
  AppendStoredHalf(line, w.States0, w.nstates, r.const0);
  AppendStoredHalf(line, w.States1, w.nstates, r.const1);
  AppendInt(line, r.overlap);
  trace.TraceLine(line);
}

// Runs over the finished table, so it belongs after the last line combo is stored. With no line
// combos the opening and closing marker lines are still written, with nothing between them.
void TraceLineComboListing(LineSink& trace, const SearchState& ws) {
  const SearchWork& w = Work(ws);
  if (!trace.Keeps()) return;
  trace.TraceLine("<TEMPO>");
  std::string line;
  for (int32_t i = 0; i < w.LineComboCount; ++i) {
    const LineCombo& lc = w.LineCombos[i];
    // A line combo keeps only its pattern's number, so pattrn0 and pattrn1 have to be looked up;
    // the codes, Bitwords, overlap and cost printed below are the entry's own.
    const PatternRecord& r = LookupPattern(lc.pattern);
    line.clear();
    AppendInt(line, i);
    line += ":  ";
    AppendInt(line, lc.pattern);
    line += "  ";
    line += BitwordBinary(lc.Xassign, 8);
    AppendListedHalf(line, r.pattrn0, lc.const0, lc.Bitword0);
    AppendListedHalf(line, r.pattrn1, lc.const1, lc.Bitword1);
    line += "   ";
    AppendInt(line, lc.overlap);
    line += "   ";
    AppendInt(line, lc.cost);
    trace.TraceLine(line);
  }
  trace.TraceLine("</TEMPO>");
}

// ComboOfInterest must be decided before this call. The pause marker depends on m alone and is
// written to the sink passed in, even when the trial is not of interest.
void TraceTrialStart(LineSink& trace, const SearchWork& w, int32_t l1, int32_t l2, int32_t l3,
                     int32_t m) {
  if (w.Checks.ComboOfInterest) {
    trace.TraceLine("** the combo of interest is being tried");
    trace.TraceLine("checking  L1, L2, L3:  " + Format("%i  %i  %i", l1, l2, l3));
    trace.TraceLine("m:  " + Format("%d", m));
  }
  if (PauseHere(m)) trace.TraceLine(marks::kPauseTrial);
}

// Reads LastCheck as it stands at the call, so the line about CheckUniqueness appears only if the
// latest recorded result is false. The pause line comes after the codes and does not depend on
// them being traced.
void TraceSpread(const SearchWork& w) {
  if (LineSink* trace = TrialSink(w)) {
    TraceCodeBits(*trace, "Xassign1: ", w.Checks.Xassign1.data());
    TraceCodeBits(*trace, "Xassign2: ", w.Checks.Xassign2.data());
    TraceCodeBits(*trace, "Xassign3: ", w.Checks.Xassign3.data());
    TraceHex(*trace, marks::kSpreadBitword3, w.BitwordXassign3);
    if (!w.LastCheck) trace->TraceLine("call CheckUniqueness");
  }
  PauseLine(w, marks::kPauseSpread);
}

// Prints the three assignments whether or not the check succeeded; only the closing line depends
// on LastCheck.
void TraceUniqueness(const SearchWork& w) {
  if (LineSink* trace = TrialSink(w)) {
    for (int32_t v = 1; v <= 3; ++v)
      TraceCodeBits(*trace, marks::kUniqueness[v], w.Checks.Xassign(v));
    if (w.LastCheck) trace->TraceLine("CheckUniqueness good");
  }
  PauseLine(w, marks::kPauseUnique);
}

void LineTrace::States(const char* prefix, const StateList& list) const {
  Line(StatesText(prefix, list.data()));
}

// Tests Checks.Trace rather than sink_, which is null for a trial not of interest. A LineTrace
// that converts to false can therefore still be pausing.
bool LineTrace::Pausing() const { return PauseHere(w_.Trial) && w_.Checks.Trace != nullptr; }

void LineTrace::PauseLine(const std::string& text) const {
  if (Pausing()) w_.Checks.Trace->TraceLine(text);
}

// Needs a host but no sink. CheckLine's host defaults to null, and then the pause is skipped.
void LineTrace::PauseBox() const {
  if (PauseHere(w_.Trial) && host_) host_->Pause();
}

void TraceLineStart(const LineTrace& t, int32_t lv, const LineCombo& e, const PatternRecord& r) {
  if (!t) return;
  if (t.v() == 1) {
    t.Line(Format("data for L1:  %x  %d       %x   %d   %d   %d    %d",
                  static_cast<unsigned>(e.Bitword0), e.const0, static_cast<unsigned>(e.Bitword1),
                  e.const1, e.overlap, e.cost, e.pattern));
  } else if (t.v() == 2) {
    t.Line("checking L2 = " + Format("%d", lv));
    t.Line("checking L2 constraints");
    t.Line(Format("L2, Bitword0,1 for L2: %d      %x      %x", lv,
                  static_cast<unsigned>(e.Bitword0), static_cast<unsigned>(e.Bitword1)));
    t.Line(marks::kLine2Start);
  } else {
    t.Line("checking L3 = " + Format("%d", lv));
    t.Line(Format("L3 P, pattrn0, const0, const1:   %d   %d   %d   %d", e.pattern, r.pattrn0,
                  e.const0, e.const1));
  }
}

void TraceLists(const LineTrace& t, const LineCombo& e, const StateList& s0, const StateList& s1) {
  if (!t) return;
  if (t.v() == 1) {
    t.Line(StatesText("States0 for L1: ", s0.data()) +
           (e.const0 > 0 ? "    const0: " + Format("%d", e.const0) : ""));
    t.Line(StatesText("States1 for L1: ", s1.data()) +
           (e.const1 > 0 ? "    const1: " + Format("%d", e.const1) : ""));
  } else if (t.v() == 3) {
    t.States("States0 for L3:  ", s0);
    t.States("States1 for L3:  ", s1);
  }
}

void TraceSelfCompatibility(const LineTrace& t, int32_t lv, int32_t common) {
  if (!t) return;
  const SearchWork& w = t.work();
  if (t.v() == 1) {
    // The first number is the index of the trial, not a property of the line combo.
    t.Line(Format("L1common0 for L1:  %d    %d", w.Trial, common));
    t.Line(Format("L1, L1common0, DCused for L1:  %d    %d     %d", lv, common, w.Checks.DCused));
  } else if (t.v() == 3) {
    t.Line(marks::kLine3Common + Format("%d   %d", common, w.Checks.DCused));
  }
}

void TraceBeforeHalf0(const LineTrace& t, const LineCombo& e, const PatternRecord& r,
                      const StateList& s0, const StateList& s1) {
  if (t.v() == 1) {
    if (t) {
      t.Line("checking const0 for L1    pattrn0 = " + Format("%d", r.pattrn0));
      t.States("L1states0   ", s0);
      t.States("L1states1   ", s1);
    }
    if (t.Pausing()) {
      t.PauseLine(marks::kPauseHalf0[0]);
      t.PauseLine(
          Format("patt = %d   pattrn0 = %d     const0 = %d", e.pattern, r.pattrn0, e.const0));
      t.PauseLine(StatesText(marks::kPauseHalf0States, s0.data()));
      t.PauseLine(marks::kPauseHalf0[1]);
    }
  } else if (t && t.v() == 2) {
    t.Line("checking const0 for L2");
    t.States("L2states0   ", s0);
    t.States("L2states1   ", s1);
  } else if (t) {
    t.Line("L3 self-compatibility ok");
    t.States("L3states0:  ", s0);
    t.States("L3states1   ", s1);
    t.Line(marks::kLine3Half1 +
           Format("%d   %d    %d", e.overlap, CountStates(s1.data()), e.const1));
  }
}

void TraceHalf0Passed(const LineTrace& t) {
  static constexpr const char* kConst0Good[4] = {"", "L1 const0 good", "L2 const0 good",
                                                 "L3 const0 good"};
  // Line does its own null test, so no guard is needed. Slot 0 is a filler that lets v, 1 to 3,
  // index the table directly.
  t.Line(kConst0Good[t.v()]);
  if (t.v() == 1) {
    t.PauseLine(marks::kPauseHalf0Passed[0]);
    t.PauseLine(marks::kPauseHalf0Passed[1]);
    // The box comes last so that the pause lines have already gone to the sink when the host is
    // asked to pause.
    t.PauseBox();
  }
}

// Both TermText entries of line v must be filled before this call, as they are joined into the
// last traced line.
void TraceLinePassed(const LineTrace& t) {
  if (t) {
    static constexpr const char* kGood[4] = {"", "L1 constraint good", "L2 constraints good",
                                             "L3 constraints good"};
    const SearchWork& w = t.work();
    if (t.v() == 1) t.Line("L1 const1 good");
    t.Line(kGood[t.v()]);
    t.Line(marks::kLinePassed[t.v()] + w.TermText[t.v()][0] + " + " + w.TermText[t.v()][1]);
  }
  // Stays outside the sink test because pausing is decided separately. An empty marker means that
  // line v has no pause text; without this test PauseLine would write a blank line.
  if (marks::kPauseLinePassed[t.v()][0] != '\0') t.PauseLine(marks::kPauseLinePassed[t.v()]);
}

// L1, L2, L3, the assignments and the line halves are those of the current trial, so this must run
// before another triple is spread. The number k is printed as given.
void TraceSolutionHead(LineSink& trace, const SearchState& ws, int32_t k) {
  if (!trace.Keeps()) return;
  const SearchWork& w = Work(ws);
  trace.TraceLine("");
  trace.TraceLine(Format("*** SOLUTION FOUND (%d) :", k));
  trace.TraceLine(Format("L1, L2, L3:    %i  %i  %i", w.L1, w.L2, w.L3));
  static constexpr const char* kAssignment[4] = {
      "", "x1 assignment: ", "x2 assignment: ", "x3 assignment: "};
  for (int32_t v = 1; v <= 3; ++v) {
    TraceXassignment(trace, kAssignment[v], w.Checks.Xassign(v), w.LineOf(v),
                     w.LineHalf(v, 0).data(), w.LineHalf(v, 1).data(),
                     w.LineCombos[w.LineOf(v)].pattern);
  }
}

// Needs EquationText 1 to 3 already built. The cost is added up from these texts rather than taken
// from the line combos, so it reflects the equations as they are written out.
void TraceSolutionEquations(LineSink& trace, const SearchWork& w) {
  if (!trace.Keeps()) return;
  trace.TraceLine("Eq1:  " + w.EquationText[1]);
  trace.TraceLine("Eq2 :  " + w.EquationText[2]);
  trace.TraceLine("Eq3 :  " + w.EquationText[3]);
  const int32_t computed = EquationCost(w.EquationText[1]) + EquationCost(w.EquationText[2]) +
                           EquationCost(w.EquationText[3]);
  trace.TraceLine("ComputedCost:  " + Format("%i", computed));
}

}  // namespace ormelo

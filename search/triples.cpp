// Second phase, per triple: spread the three x-assignments over the slots,
// demand eight different codes, then check each line's D equation against
// its pattern's shapes under those codes.
#include <algorithm>

#include "patterns/patterns.h"
#include "search/search_work.h"
#include "text/text_forms.h"
#include "text/trace.h"

namespace ormelo {

namespace {

void Spread(int32_t bitword, std::array<uint8_t, 10>& bits, StateList& slots) {
  std::fill(slots.begin(), slots.begin() + 9, 0);
  size_t n = 0;
  for (int32_t s = 1; s <= 8; ++s) {
    const auto bit = static_cast<uint8_t>((bitword >> (s - 1)) & 1);
    bits[static_cast<size_t>(s)] = bit;
    if (bit) slots[n++] = s;
  }
}

// The detailed lines of one line check; written only for the trial of
// interest, so they cost nothing otherwise.
class LineTrace {
 public:
  LineTrace(SearchWork& w, int32_t v, SearchHost* host)
      : ws_(w), v_(v), host_(host), sink_(w.checks.ComboOfInterest ? w.checks.trace : nullptr) {}

  explicit operator bool() const { return sink_ != nullptr; }
  void Line(const std::string& text) const {
    if (sink_) sink_->TraceLine(text);
  }
  void States(const char* prefix, const StateList& list) const { Line(StatesText(prefix, list.data())); }
  // Pause points trace into the same memo, under their own probe.
  bool Pausing() const { return PauseHere(ws_.Trial) && ws_.checks.trace != nullptr; }
  void PauseLine(const std::string& text) const {
    if (Pausing()) ws_.checks.trace->TraceLine(text);
  }
  void PauseBox() const {
    if (PauseHere(ws_.Trial) && host_) host_->Pause();
  }
  int32_t v() const { return v_; }

 private:
  SearchWork& ws_;
  int32_t v_;
  SearchHost* host_;
  LineSink* sink_;
};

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
    t.Line("at 935");
  } else {
    t.Line("checking L3 = " + Format("%d", lv));
    t.Line(Format("L3 P, pattrn0, const0, const1:   %d   %d   %d   %d", e.pattern, r.pattrn0,
                  e.const0, e.const1));
  }
}

void TraceLists(const LineTrace& t, const LineCombo& e, const StateList& s0, const StateList& s1) {
  if (!t) return;
  if (t.v() == 1) {
    t.Line(StatesText("States0 for L1: ", s0.data()) + (e.const0 > 0 ? "    const0: " + Format("%d", e.const0) : ""));
    t.Line(StatesText("States1 for L1: ", s1.data()) + (e.const1 > 0 ? "    const1: " + Format("%d", e.const1) : ""));
  } else if (t.v() == 3) {
    t.States("States0 for L3:  ", s0);
    t.States("States1 for L3:  ", s1);
  }
}

void TraceSelfCompatibility(const LineTrace& t, const SearchState& ws, int32_t lv, int32_t common) {
  const SearchWork& w = Work(ws);
  if (!t) return;
  if (t.v() == 1) {
    t.Line(Format("L1common0 for L1:  %d    %d", w.Trial, common));
    t.Line(Format("L1, L1common0, DCused for L1:  %d    %d     %d", lv, common, w.checks.DCused));
  } else if (t.v() == 3) {
    t.Line(Format("1000:   %d   %d", common, w.checks.DCused));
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
      t.PauseLine("we're at 860");
      t.PauseLine(Format("patt = %d   pattrn0 = %d     const0 = %d", e.pattern, r.pattrn0, e.const0));
      t.PauseLine(StatesText("L1states0 at 870:  ", s0.data()));
      t.PauseLine("we're at 875");
    }
  } else if (t && t.v() == 2) {
    t.Line("checking const0 for L2");
    t.States("L2states0   ", s0);
    t.States("L2states1   ", s1);
  } else if (t) {
    t.Line("L3 self-compatibility ok");
    t.States("L3states0:  ", s0);
    t.States("L3states1   ", s1);
    t.Line(Format("1040:   %d   %d    %d", e.overlap, CountStates(s1.data()), e.const1));
  }
}

void TraceLinePassed(const LineTrace& t, const SearchState& ws) {
  const SearchWork& w = Work(ws);
  if (!t) return;
  static constexpr const char* kGood[4] = {"", "L1 constraint good", "L2 constraints good",
                                           "L3 constraints good"};
  static constexpr const char* kEq[4] = {"", "Eq1 @ 800 :  ", "Eq2 @ 1030 :  ", "Eq3 @ 985 :  "};
  if (t.v() == 1) t.Line("L1 const1 good");
  t.Line(kGood[t.v()]);
  t.Line(kEq[t.v()] + w.TermText[t.v()][0] + " + " + w.TermText[t.v()][1]);
}

}  // namespace

bool CheckUniqueness(const SearchState& ws) {
  const SearchWork& w = Work(ws);
  const CheckState& cs = w.checks;
  int32_t code[9];
  for (size_t s = 1; s <= 8; ++s) code[s] = cs.Xassign3[s] * 4 + cs.Xassign2[s] * 2 + cs.Xassign1[s];
  for (int32_t i = 1; i <= 8; ++i)
    for (int32_t j = i + 1; j <= 8; ++j)
      if (code[i] == code[j]) return false;
  return true;
}

bool SpreadTriple(SearchState& ws, int32_t l1, int32_t l2, int32_t l3) {
  SearchWork& w = Work(ws);
  w.L1 = l1;
  w.L2 = l2;
  w.L3 = l3;
  w.BitwordXassign1 = ws.LineCombos[l1].Xassign;
  w.BitwordXassign2 = ws.LineCombos[l2].Xassign;
  w.BitwordXassign3 = ws.LineCombos[l3].Xassign;
  // Most triples repeat a code; they are turned away before anything is
  // spread (nothing reads the spread members of a rejected triple).
  if (!w.checks.ComboOfInterest &&
      !CodesAreUnique(w.BitwordXassign1, w.BitwordXassign2, w.BitwordXassign3)) {
    w.LastCheck = false;
    return false;
  }
  Spread(w.BitwordXassign1, w.checks.Xassign1, w.Xstates1);
  Spread(w.BitwordXassign2, w.checks.Xassign2, w.Xstates2);
  Spread(w.BitwordXassign3, w.checks.Xassign3, w.Xstates3);
  LineSink* trace = w.checks.ComboOfInterest ? w.checks.trace : nullptr;
  if (trace) {
    TraceCodeBits(*trace, "Xassign1: ", w.checks.Xassign1.data());
    TraceCodeBits(*trace, "Xassign2: ", w.checks.Xassign2.data());
    TraceCodeBits(*trace, "Xassign3: ", w.checks.Xassign3.data());
    TraceHex(*trace, "BitwordXassign3 at 652:  ", w.BitwordXassign3);
    if (!w.LastCheck) trace->TraceLine("call CheckUniqueness");
  }
  if (PauseHere(w.Trial) && w.checks.trace) w.checks.trace->TraceLine("we're at 731");
  // Off the traced path the Bitword test above has already answered.
  w.LastCheck = w.checks.ComboOfInterest ? CheckUniqueness(ws) : true;
  if (trace) {
    TraceCodeBits(*trace, "Xassign1 at 720: ", w.checks.Xassign1.data());
    TraceCodeBits(*trace, "Xassign2 at 720: ", w.checks.Xassign2.data());
    TraceCodeBits(*trace, "Xassign3 at 720: ", w.checks.Xassign3.data());
    if (w.LastCheck) trace->TraceLine("CheckUniqueness good");
  }
  if (PauseHere(w.Trial) && w.checks.trace) w.checks.trace->TraceLine("we're at 745");
  return w.LastCheck;
}

bool CheckLine(SearchState& ws, int32_t v, int32_t lv, SearchHost* host) {
  SearchWork& w = Work(ws);
  CheckState& cs = w.checks;
  const LineCombo& e = ws.LineCombos[lv];
  const PatternRecord& r = LookupPattern(e.pattern);
  const StateList& xs = w.Xstates(v);
  StateList& s0 = w.LineHalf(v, 0);
  StateList& s1 = w.LineHalf(v, 1);
  const LineTrace t(w, v, host);
  LineSink* trace = t ? cs.trace : nullptr;
  w.LastCheck = false;

  TraceLineStart(t, lv, e, r);
  cs.DCused = e.DCused;
  ListFromBitword(e.Bitword0, s0.data());
  ListFromBitword(e.Bitword1, s1.data());
  TraceLists(t, e, s0, s1);

  // A group of four meets the line's own four slots in 0, 2 or 4 slots.
  if (e.const0 == 1) {
    const int32_t c = CountCommon(xs.data(), s0.data(), trace);
    TraceSelfCompatibility(t, ws, lv, c);
    if (c == 1 || c == 3) return false;
  }
  if (e.const1 == 1) {
    const int32_t c = CountCommon(xs.data(), s1.data(), trace);
    if (c == 1 || c == 3) return false;
  }

  // Both halves are one set: their products carry no input literal.
  const bool merged = e.overlap > 0 && e.overlap == CountStates(s1.data());
  const char* literal0 = e.exchanged ? "u" : "u'";
  const char* literal1 = e.exchanged ? "u'" : "u";

  TraceBeforeHalf0(t, e, r, s0, s1);
  if (r.pattrn0 == 8) {
    cs.CheckText.clear();
  } else if (e.const0 >= 101) {
    if (!CheckPatternConstraint(cs, e.const0, v, s0.data(), s1.data())) return false;
  } else if (e.const0 > 0) {
    if (!CheckConstraint(cs, v, s0.data(), r.pattrn0, e.const0)) return false;
  } else {
    cs.CheckText.clear();
    CommonLiteralText(cs, s0.data(), cs.CheckText);
  }
  std::string& term0 = w.TermText[v][0];
  term0.clear();
  if (!merged) term0 = literal0;
  term0 += cs.CheckText;
  static constexpr const char* kConst0Good[4] = {"", "L1 const0 good", "L2 const0 good", "L3 const0 good"};
  t.Line(kConst0Good[v]);
  if (v == 1) {
    t.PauseLine("we're at 882");
    t.PauseLine("we're at 891");
    t.PauseBox();
  }

  if (e.const1 > 0) {
    if (!CheckConstraint(cs, v, s1.data(), r.pattrn1, e.const1)) return false;
    std::string& term1 = w.TermText[v][1];
    term1.clear();
    if (!merged) term1 = literal1;
    term1 += cs.CheckText;
  }
  TraceLinePassed(t, ws);
  if (v == 1) t.PauseLine("we're at 904");
  if (v == 2) t.PauseLine("we're at 977");
  w.LastCheck = true;
  return true;
}

}  // namespace ormelo

// Second phase, per triple: spread the three x-assignments over the slots,
// demand eight different codes, then check each line's D equation against
// its pattern's shapes under those codes.
#include <algorithm>

#include "patterns/patterns.h"
#include "search/search_trace.h"
#include "search/search_work.h"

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

}  // namespace

bool CheckUniqueness(const SearchState& ws) {
  const SearchWork& w = Work(ws);
  const CheckState& cs = w.Checks;
  int32_t code[9];
  for (size_t s = 1; s <= 8; ++s)
    code[s] = cs.Xassign3[s] * 4 + cs.Xassign2[s] * 2 + cs.Xassign1[s];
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
  w.BitwordXassign1 = w.LineCombos[l1].Xassign;
  w.BitwordXassign2 = w.LineCombos[l2].Xassign;
  w.BitwordXassign3 = w.LineCombos[l3].Xassign;
  // Most triples repeat a code; they are turned away before anything is
  // spread (nothing reads the spread members of a rejected triple).
  if (!w.Checks.ComboOfInterest &&
      !CodesAreUnique(w.BitwordXassign1, w.BitwordXassign2, w.BitwordXassign3)) {
    w.LastCheck = false;
    return false;
  }
  Spread(w.BitwordXassign1, w.Checks.Xassign1, w.Xstates1);
  Spread(w.BitwordXassign2, w.Checks.Xassign2, w.Xstates2);
  Spread(w.BitwordXassign3, w.Checks.Xassign3, w.Xstates3);
  TraceSpread(w);
  // Off the traced path the Bitword test above has already answered.
  w.LastCheck = w.Checks.ComboOfInterest ? CheckUniqueness(ws) : true;
  TraceUniqueness(w);
  return w.LastCheck;
}

bool CheckLine(SearchState& ws, int32_t v, int32_t lv, SearchHost* host) {
  SearchWork& w = Work(ws);
  CheckState& cs = w.Checks;
  const LineCombo& e = w.LineCombos[lv];
  const PatternRecord& r = LookupPattern(e.pattern);
  const StateList& xs = w.Xstates(v);
  StateList& s0 = w.LineHalf(v, 0);
  StateList& s1 = w.LineHalf(v, 1);
  const LineTrace t(w, v, host);
  LineSink* trace = t ? cs.Trace : nullptr;
  w.LastCheck = false;

  TraceLineStart(t, lv, e, r);
  cs.DCused = e.DCused;
  ListFromBitword(e.Bitword0, s0.data());
  ListFromBitword(e.Bitword1, s1.data());
  TraceLists(t, e, s0, s1);

  // A group of four meets the line's own four slots in 0, 2 or 4 slots.
  if (e.const0 == 1) {
    const int32_t c = CountCommon(xs.data(), s0.data(), trace);
    TraceSelfCompatibility(t, lv, c);
    if (c == 1 || c == 3) return false;
  }
  if (e.const1 == 1) {
    const int32_t c = CountCommon(xs.data(), s1.data(), trace);
    if (c == 1 || c == 3) return false;
  }

  // Both halves are one set: their products carry no input literal.
  const bool merged = e.overlap > 0 && e.overlap == CountStates(s1.data());
  const char* literal0 = e.Exchanged ? "u" : "u'";
  const char* literal1 = e.Exchanged ? "u'" : "u";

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
  TraceHalf0Passed(t);

  if (e.const1 > 0) {
    if (!CheckConstraint(cs, v, s1.data(), r.pattrn1, e.const1)) return false;
    std::string& term1 = w.TermText[v][1];
    term1.clear();
    if (!merged) term1 = literal1;
    term1 += cs.CheckText;
  }
  TraceLinePassed(t);
  w.LastCheck = true;
  return true;
}

}  // namespace ormelo

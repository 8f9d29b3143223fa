// Second phase, per triple: spread the three x-assignments over the slots,
// demand eight different codes, then check each line's D equation against
// its pattern's shapes under those codes.
#include <algorithm>

#include "patterns/patterns.h"
#include "search/search.h"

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
  const CheckState& cs = ws.checks;
  int32_t code[9];
  for (size_t s = 1; s <= 8; ++s) code[s] = cs.Xassign3[s] * 4 + cs.Xassign2[s] * 2 + cs.Xassign1[s];
  for (int32_t i = 1; i <= 8; ++i)
    for (int32_t j = i + 1; j <= 8; ++j)
      if (code[i] == code[j]) return false;
  return true;
}

bool SpreadTriple(SearchState& ws, int32_t l1, int32_t l2, int32_t l3) {
  ws.L1 = l1;
  ws.L2 = l2;
  ws.L3 = l3;
  ws.BitwordXassign1 = ws.LineCombos[l1].Xassign;
  ws.BitwordXassign2 = ws.LineCombos[l2].Xassign;
  ws.BitwordXassign3 = ws.LineCombos[l3].Xassign;
  Spread(ws.BitwordXassign1, ws.checks.Xassign1, ws.Xstates1);
  Spread(ws.BitwordXassign2, ws.checks.Xassign2, ws.Xstates2);
  Spread(ws.BitwordXassign3, ws.checks.Xassign3, ws.Xstates3);
  return CheckUniqueness(ws);
}

bool CheckLine(SearchState& ws, int32_t v, int32_t lv) {
  CheckState& cs = ws.checks;
  const LineCombo& e = ws.LineCombos[lv];
  const PatternRecord& r = LookupPattern(e.pattern);
  const StateList& xs = v == 1 ? ws.Xstates1 : v == 2 ? ws.Xstates2 : ws.Xstates3;
  StateList& s0 = v == 1 ? ws.L1states0 : v == 2 ? ws.L2states0 : ws.L3states0;
  StateList& s1 = v == 1 ? ws.L1states1 : v == 2 ? ws.L2states1 : ws.L3states1;
  LineSink* trace = cs.ComboOfInterest ? cs.trace : nullptr;

  cs.DCused = e.DCused;
  ListFromBitword(e.Bitword0, s0.data());
  ListFromBitword(e.Bitword1, s1.data());

  // A group of four meets the line's own four slots in 0, 2 or 4 slots.
  if (e.const0 == 1) {
    const int32_t c = CountCommon(xs.data(), s0.data(), trace);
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
  std::string& term0 = ws.TermText[v][0];
  term0.clear();
  if (!merged) term0 = literal0;
  term0 += cs.CheckText;

  if (e.const1 > 0) {
    if (!CheckConstraint(cs, v, s1.data(), r.pattrn1, e.const1)) return false;
    std::string& term1 = ws.TermText[v][1];
    term1.clear();
    if (!merged) term1 = literal1;
    term1 += cs.CheckText;
  }
  return true;
}

}  // namespace ormelo

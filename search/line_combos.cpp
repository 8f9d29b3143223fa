// First phase: which sets of four slots, taken as the slots where one state
// variable is 1, give a D equation whose predecessor counts fit a catalogue
// pattern. For pattern p (cheapest first) and combination c, the input-0 and
// input-1 predecessors of the four slots are gathered; the larger set is
// half 0. Short halves may be filled up with don't-care slots (8, 7, ...);
// a fit whose overlap also matches becomes a line combo.
#include <algorithm>

#include "patterns/patterns.h"
#include "search/search_work.h"
#include "text/text_forms.h"
#include "text/trace.h"

namespace ormelo {

namespace {

// Fills list (holding count entries) up to want entries with don't-care
// slots; returns the fill, or -1 when the half cannot fit.
int32_t FitHalf(StateList& list, int32_t& count, int32_t want, int32_t dcCount) {
  if (count == want) return 0;
  if (count >= want || count < want - dcCount) return -1;
  const int32_t fill = want - count;
  for (int32_t i = 0; i < fill; ++i) list[static_cast<size_t>(count++)] = 8 - i;
  return fill;
}

int32_t HalfBitword(const StateList& list, int32_t nstates) {
  int32_t bits = 0;
  for (int32_t i = 0; i < nstates && list[static_cast<size_t>(i)] > 0; ++i)
    bits |= 1 << (list[static_cast<size_t>(i)] - 1);
  return bits;
}

std::string HalfLetters(const StateList& list, int32_t nstates) {
  std::string out;
  for (int32_t i = 0; i < nstates; ++i) out += StateLetter(list[static_cast<size_t>(i)]);
  return out;
}

void TraceFound(LineSink& trace, const char* prefix, const StateList& list, int32_t nstates) {
  std::string line = prefix;
  for (int32_t i = 0; i < nstates && list[static_cast<size_t>(i)] > 0; ++i) {
    line += ' ';
    line += StateLetter(list[static_cast<size_t>(i)]);
  }
  trace.TraceLine(line);
}

void StoreLineCombo(SearchState& ws, LineSink& trace, int32_t p, const PatternRecord& r,
                    bool exchanged) {
  SearchWork& w = Work(ws);
  const int32_t e = ws.LineComboCount;
  uint8_t* flags = w.LineComboFlags[e];
  std::fill(flags, flags + 10, uint8_t{0});
  for (int32_t s : w.ComboSlots) flags[s] = 1;
  int32_t xassign = 0;
  for (int32_t s = 1; s <= 8; ++s)
    if (flags[s]) xassign |= 1 << (s - 1);

  LineCombo& lc = ws.LineCombos[e];
  lc.Xassign = xassign;
  lc.Bitword0 = HalfBitword(w.States0, ws.nstates);
  lc.Bitword1 = HalfBitword(w.States1, ws.nstates);
  lc.const0 = r.const0;
  lc.const1 = r.const1;
  lc.overlap = r.overlap;
  lc.cost = r.cost;
  lc.DCused = w.checks.DCused;
  lc.pattern = p;
  lc.exchanged = exchanged;

  std::string bits;
  for (int32_t s = 1; s <= 8; ++s) bits += flags[s] ? '1' : '0';
  if (xassign == 0xCA || xassign == 0xCB) {
    trace.TraceLine("doing 0xCA || 0xCB");
    if (lc.Bitword0 == 0x15 || lc.Bitword0 == 0x95) trace.TraceLine("doing ACEH for 0xCA or 0xCB");
    std::string line = "*** x-assignment:  ";
    for (int32_t s = 1; s <= 8; ++s) line += flags[s] ? " 1" : " 0";
    trace.TraceLine(line);
  }
  if (e == 100) trace.TraceLine(Format("P, const0 for 100:  %d     %d", p, r.const0));
  if (e == 50)
    trace.TraceLine(Format("entry %d (with bitwords):    %x / %d     %x / %d    %d    %d", 50,
                           static_cast<unsigned>(lc.Bitword0), r.const0,
                           static_cast<unsigned>(lc.Bitword1), r.const1, r.overlap, p));
  trace.TraceLine(Format("entry %d:         %d", e, lc.DCused) + "  " + bits + "    " +
                  HalfLetters(w.States0, ws.nstates) + Format("  %d", r.const0) + "  " + "   " +
                  HalfLetters(w.States1, ws.nstates) + Format("  %d", r.const1) + "  " +
                  Format("   %d", r.overlap));
  ++ws.LineComboCount;
}

void TryCombination(SearchState& ws, LineSink& trace, int32_t p, const PatternRecord& r,
                    int32_t c) {
  SearchWork& w = Work(ws);
  w.Count0 = 0;
  w.Count1 = 0;
  w.checks.DCused = 0;
  std::fill(w.States0.begin(), w.States0.begin() + 9, 0);
  std::fill(w.States1.begin(), w.States1.begin() + 9, 0);
  for (int32_t i = 0; i < 4; ++i) w.ComboSlots[i] = w.SlotCombos.entry[c][i];

  for (int32_t s : w.ComboSlots) {
    for (int32_t j = 0; j < ws.nstates; ++j) {
      if (ws.Predecessors0[s][j] > 0) w.States0[static_cast<size_t>(w.Count0++)] = ws.Predecessors0[s][j];
      if (ws.Predecessors1[s][j] > 0) w.States1[static_cast<size_t>(w.Count1++)] = ws.Predecessors1[s][j];
    }
  }

  bool exchanged = false;
  if (w.Count1 > w.Count0) {
    for (int32_t i = 0; i < ws.nstates; ++i) {
      const auto k = static_cast<size_t>(i);
      w.SwapScratch[k] = w.States1[k];
      w.States1[k] = w.States0[k];
      w.States0[k] = w.SwapScratch[k];
    }
    std::swap(w.Count0, w.Count1);
    exchanged = true;
  }

  if (p == 30) w.PatternTrace = IsPatternComboOfInterest(30, c);

  bool fits = false;
  if (w.Count0 == r.pattrn0 && w.Count1 == r.pattrn1) {
    fits = true;
  } else if (ws.DCcount > 0) {
    const int32_t fill0 = FitHalf(w.States0, w.Count0, r.pattrn0, ws.DCcount);
    const int32_t fill1 = fill0 < 0 ? -1 : FitHalf(w.States1, w.Count1, r.pattrn1, ws.DCcount);
    fits = fill0 >= 0 && fill1 >= 0;
    if (fits) w.checks.DCused = std::max(fill0, fill1);
  }
  if (!fits) return;

  const int32_t overlap = GetOverlap(w.States0.data(), w.States1.data());
  if (w.PatternTrace) {
    trace.TraceLine("(278)Count0,pattrn0, Count1,pattrn1:" +
                    Format(" %d  %d    %d  %d", w.Count0, r.pattrn0, w.Count1, r.pattrn1));
    TraceStates(trace, "States0:  ", w.States0.data());
    TraceStates(trace, "States1:  ", w.States1.data());
    trace.TraceLine(Format("Pattern, nCombo, overlap, GetOverlap, DCused:  %d   %d   %d   %d    %d",
                           p, c, r.overlap, overlap, w.checks.DCused));
  }
  if (overlap != r.overlap) return;
  if (w.PatternTrace) {
    trace.TraceLine("overlap passed");
    TraceFound(trace, "states found for 0: ", w.States0, ws.nstates);
    TraceFound(trace, "states found for 1: ", w.States1, ws.nstates);
    trace.TraceLine(Format("tablerows: %d %d %d %d", w.ComboSlots[0], w.ComboSlots[1],
                           w.ComboSlots[2], w.ComboSlots[3]));
  }
  ++ws.FitCount;
  // A full table keeps its first entries; later fits are dropped unseen.
  if (ws.LineComboCount >= MaxLineCombos) return;
  StoreLineCombo(ws, trace, p, r, exchanged);
}

}  // namespace

void BuildLineCombos(SearchState& ws, LineSink& trace) {
  ws.LineComboCount = 0;
  ws.FitCount = 0;
  for (int32_t p = 0; p <= 49; ++p) {
    const PatternRecord& r = LookupPattern(p);
    trace.TraceLine(Format("pat %d:  %d  %d  %d   %d   %d   %d", p, r.cost, r.pattrn0, r.const0,
                           r.pattrn1, r.const1, r.overlap));
    if (r.pattrn0 == 0) continue;
    for (int32_t c = 0; c < 70; ++c) TryCombination(ws, trace, p, r, c);
  }
}

}  // namespace ormelo

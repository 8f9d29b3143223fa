// First phase: which sets of four slots, taken as the slots where one state
// variable is 1, give a D equation whose predecessor counts fit a catalogue
// pattern. For pattern p (cheapest first) and combination c, the input-0 and
// input-1 predecessors of the four slots are gathered; the larger set is
// half 0. Short halves may be filled up with don't-care slots (8, 7, ...);
// a fit whose overlap also matches becomes a line combo.
#include <algorithm>
#include <bit>

#include "patterns/patterns.h"
#include "search/search_trace.h"
#include "search/search_work.h"
#include "text/trace.h"
#include "text/trace_markers.h"

namespace ormelo {

namespace {

// How many don't-care slots fill a half of count entries up to want, or -1
// when it cannot fit (the fill itself is written by FillHalf).
int32_t FillNeeded(int32_t count, int32_t want, int32_t dcCount) {
  if (count == want) return 0;
  if (count >= want || count < want - dcCount) return -1;
  return want - count;
}

void FillHalf(StateList& list, int32_t count, int32_t fill) {
  for (int32_t i = 0; i < fill; ++i) list[static_cast<size_t>(count + i)] = 8 - i;
}

int32_t HalfBitword(const StateList& list, int32_t nstates) {
  int32_t bits = 0;
  for (int32_t i = 0; i < nstates && list[static_cast<size_t>(i)] > 0; ++i)
    bits |= 1 << (list[static_cast<size_t>(i)] - 1);
  return bits;
}

// The predecessors of one set of four slots, which do not depend on the
// pattern: gathered once per search for each of the 70 sets.
void GatherCombinations(SearchState& ws) {
  SearchWork& w = Work(ws);
  for (int32_t c = 0; c < 70; ++c) {
    GatheredCombo& g = w.Gathered[c];
    g.States0.fill(0);
    g.States1.fill(0);
    g.Count0 = 0;
    g.Count1 = 0;
    int32_t bits0 = 0;
    int32_t bits1 = 0;
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t s = w.SlotCombos.entry[c][i];
      for (int32_t j = 0; j < w.nstates; ++j) {
        const int32_t p0 = w.Predecessors0[s][j];
        const int32_t p1 = w.Predecessors1[s][j];
        if (p0 > 0) {
          g.States0[static_cast<size_t>(g.Count0++)] = p0;
          bits0 |= 1 << (p0 - 1);
        }
        if (p1 > 0) {
          g.States1[static_cast<size_t>(g.Count1++)] = p1;
          bits1 |= 1 << (p1 - 1);
        }
      }
    }
    g.Exchanged = g.Count1 > g.Count0;
    if (g.Exchanged) {
      std::swap(g.States0, g.States1);
      std::swap(g.Count0, g.Count1);
    }
    // Every state has one successor per input, so no list repeats a state.
    g.Overlap = std::popcount(static_cast<uint32_t>(bits0 & bits1));
  }
}

void StoreLineCombo(SearchState& ws, LineSink& trace, int32_t p, const PatternRecord& r, int32_t c,
                    bool Exchanged) {
  SearchWork& w = Work(ws);
  const int32_t e = w.LineComboCount;
  int32_t xassign = 0;
  for (int32_t s : w.SlotCombos.entry[c]) xassign |= 1 << (s - 1);

  LineCombo& lc = w.LineCombos[e];
  lc.Xassign = xassign;
  lc.Bitword0 = HalfBitword(w.States0, w.nstates);
  lc.Bitword1 = HalfBitword(w.States1, w.nstates);
  lc.const0 = r.const0;
  lc.const1 = r.const1;
  lc.overlap = r.overlap;
  lc.cost = r.cost;
  lc.DCused = w.Checks.DCused;
  lc.pattern = p;
  lc.Exchanged = Exchanged;
  ++w.LineComboCount;
  TraceStoredLineCombo(trace, w.Line, ws, e, r);
}

void TryCombination(SearchState& ws, LineSink& trace, int32_t p, const PatternRecord& r,
                    int32_t c) {
  SearchWork& w = Work(ws);
  const GatheredCombo& g = w.Gathered[c];
  w.Checks.DCused = 0;
  if (p == marks::kPatternTraceFrom) w.PatternTrace = IsPatternComboOfInterest(p, c);

  int32_t fill0 = 0;
  int32_t fill1 = 0;
  if (g.Count0 != r.pattrn0 || g.Count1 != r.pattrn1) {
    if (w.DCcount == 0) return;
    fill0 = FillNeeded(g.Count0, r.pattrn0, w.DCcount);
    if (fill0 < 0) return;
    fill1 = FillNeeded(g.Count1, r.pattrn1, w.DCcount);
    if (fill1 < 0) return;
    w.Checks.DCused = std::max(fill0, fill1);
  }
  // The fills are the slots 8, 7, ... in both halves.
  const int32_t overlap = g.Overlap + std::min(fill0, fill1);
  const bool traced = w.PatternTrace && trace.Keeps();
  const auto spell = [&] {
    w.States0 = g.States0;
    w.States1 = g.States1;
    FillHalf(w.States0, g.Count0, fill0);
    FillHalf(w.States1, g.Count1, fill1);
    w.Count0 = g.Count0 + fill0;
    w.Count1 = g.Count1 + fill1;
  };
  if (traced) {
    spell();
    TraceFit(trace, w.Line, ws, p, r, c, overlap);
  }
  if (overlap != r.overlap) return;
  if (traced) TraceFitPassed(trace, w.Line, ws, c);
  ++w.FitCount;
  // A full table keeps its first entries; later fits are dropped unseen.
  if (w.LineComboCount >= MaxLineCombos) return;
  if (!traced) spell();
  StoreLineCombo(ws, trace, p, r, c, g.Exchanged);
}

}  // namespace

void BuildLineCombos(SearchState& ws, LineSink& trace) {
  SearchWork& w = Work(ws);
  w.LineComboCount = 0;
  w.FitCount = 0;
  GatherCombinations(ws);
  for (int32_t p = 0; p <= 49; ++p) {
    const PatternRecord& r = LookupPattern(p);
    TracePatternHeader(trace, w.Line, p, r);
    if (r.pattrn0 == 0) continue;
    for (int32_t c = 0; c < 70; ++c) TryCombination(ws, trace, p, r, c);
  }
}

}  // namespace ormelo

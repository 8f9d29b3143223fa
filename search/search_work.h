#pragma once

// The search's own members and pieces, for the search itself and for the
// tests and benchmarks that look inside it; callers use search/search.h.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "constraints/constraints.h"
#include "patterns/patterns.h"
#include "search/search.h"
#include "search/search_state.h"
#include "sets/sets.h"

namespace ormelo {

// The predecessors of one set of four slots, half 0 the larger.
struct GatheredCombo {
  StateList States0;
  StateList States1;
  int32_t Count0;
  int32_t Count1;
  int32_t Overlap;  // states in both halves
  bool Exchanged;   // half 0 holds the input-1 predecessors
};

// What the triple filter needs of one line combo, worked out once per
// search: its two halves as Bitwords and how each half is checked.
struct LineTest {
  enum Half : uint8_t {
    Pass,       // nothing to check
    Fail,       // can never pass
    Shape,      // CheckConstraint with code
    Group,      // a group of four, code 1 or 4: looked at before the shapes
    Undecided,  // leave it to the full check
  };
  Half Half0;
  Half Half1;
  uint8_t Code0;
  uint8_t Code1;
  uint8_t Bits0;
  uint8_t Bits1;
  bool Dead;  // fails whatever the codes
};

// Exact minimum covers already worked out in this search: solutions often
// need the same function rebuilt.
struct MinimumCache {
  static constexpr uint32_t kSize = 128;
  uint32_t Key[kSize];  // care << 16 | on
  bool Used[kSize];
  std::string Text[kSize];
  void Clear() { std::fill(Used, Used + kSize, false); }
};

struct SearchWork {
  SearchWork();

  // What callers read through SearchState.
  NextStateTable TransitionTable{};
  int32_t nstates = 0;
  int32_t DCcount = 0;
  int32_t Predecessors0[10][10]{};
  int32_t Predecessors1[10][10]{};
  LineCombo LineCombos[MaxLineCombos]{};
  int32_t LineComboCount = 0;
  int32_t FitCount = 0;
  int32_t TripleCount = 0;
  int32_t Tried = 0;
  SolutionRecord Solutions[MaxSolutions]{};
  std::string SolutionEquations[MaxSolutions][3];
  int32_t SolutionLines[MaxSolutions][3]{};
  int32_t SolutionMended[MaxSolutions]{};
  int32_t SolutionCount = 0;

  // First phase.
  SlotComboTable SlotCombos{};
  GatheredCombo Gathered[70]{};
  // The halves of the fit under way, filled up with don't-care slots.
  StateList States0{};
  StateList States1{};
  int32_t Count0 = 0;
  int32_t Count1 = 0;
  bool PatternTrace = false;

  // Second phase.
  LineTest LineTests[MaxLineCombos]{};
  uint16_t FilterKey[MaxLineCombos]{};  // Xassign, or 256 for a dead line combo
  int32_t L1 = 0;
  int32_t L2 = 0;
  int32_t L3 = 0;
  int32_t BitwordXassign1 = 0;
  int32_t BitwordXassign2 = 0;
  int32_t BitwordXassign3 = 0;
  StateList Xstates1{};
  StateList Xstates2{};
  StateList Xstates3{};
  StateList L1states0{};
  StateList L1states1{};
  StateList L2states0{};
  StateList L2states1{};
  StateList L3states0{};
  StateList L3states1{};
  std::string TermText[4][2];   // per line 1..3 and half
  std::string EquationText[4];  // per line 1..3
  CheckState Checks;            // codes of the trial, DCused and the checks' results
  int32_t Trial = 0;            // index m of the triple under trial
  bool LastCheck = false;       // result of the trial's most recent check

  std::string Line;  // the trace line being built
  MinimumCache Minimums{};

  // The members of state variable v = 1..3.
  int32_t LineOf(int32_t v) const { return v == 1 ? L1 : v == 2 ? L2 : L3; }
  const StateList& Xstates(int32_t v) const {
    return v == 1 ? Xstates1 : v == 2 ? Xstates2 : Xstates3;
  }
  StateList& LineHalf(int32_t v, int32_t half) {
    if (v == 1) return half == 0 ? L1states0 : L1states1;
    if (v == 2) return half == 0 ? L2states0 : L2states1;
    return half == 0 ? L3states0 : L3states1;
  }
  const StateList& LineHalf(int32_t v, int32_t half) const {
    return const_cast<SearchWork*>(this)->LineHalf(v, half);
  }
};

SearchWork& Work(SearchState& ws);
const SearchWork& Work(const SearchState& ws);

// The pieces of RunSearch.
void BuildLineCombos(SearchState& ws, LineSink& trace);
// Fills LineTests for the line combos found.
void PrepareLineTests(SearchState& ws);
// False when the triple cannot pass the line checks; true when it may
// (only the full checks, CheckLine, tell). Codes must be unique.
bool MayPassLines(const SearchWork& w, int32_t l1, int32_t l2, int32_t l3, int32_t x1, int32_t x2,
                  int32_t x3);
bool SpreadTriple(SearchState& ws, int32_t l1, int32_t l2, int32_t l3);  // false: codes repeat
bool CheckUniqueness(const SearchState& ws);
bool CheckLine(SearchState& ws, int32_t v, int32_t lv, SearchHost* host = nullptr);

}  // namespace ormelo

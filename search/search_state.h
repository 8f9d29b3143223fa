#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "constraints/constraints.h"
#include "sets/sets.h"

namespace ormelo {

inline constexpr int32_t MaxSolutions = 32;
inline constexpr int32_t MaxLineCombos = 150;

// A candidate x-assignment for one state variable with the pattern its D
// equation follows.
struct LineCombo {
  int32_t Xassign;
  int32_t Bitword0;
  int32_t Bitword1;
  int32_t const0;
  int32_t const1;
  int32_t overlap;
  int32_t cost;
  int32_t DCused;
  int32_t pattern;
  // Half 0 is the input-1 predecessors: the input literals of the two
  // halves trade places in the equation text.
  bool exchanged;
};

struct SolutionRecord {
  int32_t x1;
  int32_t x2;
  int32_t x3;
  int32_t cost;
};

// Everything a search works on and leaves behind, in fixed-size members
// (about 2 MB, almost all of it Lcombos). Allocate it once and reuse it.
struct SearchState {
  // The machine, as read from the 16 cells.
  int32_t TransitionTable[2][10]{};
  int32_t nstates = 0;
  int32_t DCcount = 0;
  int32_t Predecessors0[10][10]{};
  int32_t Predecessors1[10][10]{};

  // First phase.
  SlotComboTable SlotCombos{};
  int32_t ComboSlots[4]{};
  StateList States0{};
  StateList States1{};
  StateList SwapScratch{};
  int32_t Count0 = 0;
  int32_t Count1 = 0;
  uint8_t LineComboFlags[MaxLineCombos][10]{};
  LineCombo LineCombos[MaxLineCombos]{};
  int32_t LineComboCount = 0;
  int32_t FitCount = 0;  // fits found, stored or not
  bool PatternTrace = false;

  // Second phase.
  LcomboTable Lcombos{};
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
  std::string TermText[4][2];  // per line 1..3 and half
  std::string EquationText[4];  // per line 1..3
  CheckState checks;  // codes of the trial, DCused and the checks' results
  int32_t Trial = 0;         // index m of the triple under trial
  bool LastCheck = false;    // result of the trial's most recent check
  // Diagnostics: trace every trial as if it were the one of interest.
  bool TraceAllTrials = false;

  // Trace switch, set when the window is first shown.
  bool TempoTrace = false;

  // The solution store.
  SolutionRecord Solutions[MaxSolutions]{};
  std::string SolutionEquations[MaxSolutions][3];
  int32_t SolutionLines[MaxSolutions][3]{};  // L1, L2, L3 of each solution
  int32_t SolutionMended[MaxSolutions]{};    // bit v: the Dv text was rebuilt
  int32_t SolutionCount = 0;

  SearchState();

  // The members of state variable v = 1..3.
  int32_t LineOf(int32_t v) const { return v == 1 ? L1 : v == 2 ? L2 : L3; }
  int32_t BitwordXassign(int32_t v) const {
    return v == 1 ? BitwordXassign1 : v == 2 ? BitwordXassign2 : BitwordXassign3;
  }
  const StateList& Xstates(int32_t v) const { return v == 1 ? Xstates1 : v == 2 ? Xstates2 : Xstates3; }
  StateList& LineHalf(int32_t v, int32_t half) {
    if (v == 1) return half == 0 ? L1states0 : L1states1;
    if (v == 2) return half == 0 ? L2states0 : L2states1;
    return half == 0 ? L3states0 : L3states1;
  }
};

}  // namespace ormelo

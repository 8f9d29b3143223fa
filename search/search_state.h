#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
  bool Exchanged;
};

struct SolutionRecord {
  int32_t x1;
  int32_t x2;
  int32_t x3;
  int32_t cost;
};

// The code of a slot (state 1..8) under three Bitwords, read as the number
// x1x2x3 (x1 the high bit).
constexpr int32_t StateCode(int32_t x1, int32_t x2, int32_t x3, int32_t slot) {
  const int32_t shift = slot - 1;
  return ((x1 >> shift) & 1) << 2 | ((x2 >> shift) & 1) << 1 | ((x3 >> shift) & 1);
}
constexpr int32_t StateCode(const SolutionRecord& s, int32_t slot) {
  return StateCode(s.x1, s.x2, s.x3, slot);
}
// Bit of xv (v = 1..3) in such a code.
constexpr int32_t CodeBit(int32_t code, int32_t v) { return (code >> (3 - v)) & 1; }
// "011": the code's bits, x1 first.
std::string CodeText(int32_t code);

struct SearchWork;

// One search's input and what it leaves behind. The owner sets the two
// switches and reads the rest, which only the search writes: the members
// below them are read-only views of the search's own storage, and what the
// search only works with lives in SearchWork (search/search_work.h), out of
// the callers' way. About 2 MB: allocate it once and reuse it.
// The search's working table: [u][state], states 1..8 (0 and 9 unused), 0
// for an empty cell.
using NextStateTable = int32_t[2][10];

struct SearchState {
  SearchState();
  ~SearchState();
  SearchState(const SearchState&) = delete;
  SearchState& operator=(const SearchState&) = delete;

  // Trace switch, set when the window is first shown.
  bool TempoTrace = false;
  // Diagnostics: trace every trial as if it were the one of interest.
  bool TraceAllTrials = false;

 private:
  friend SearchWork& Work(SearchState& ws);
  friend const SearchWork& Work(const SearchState& ws);
  std::unique_ptr<SearchWork> work_;  // before the views, which refer into it

 public:
  // The machine, as read from the 16 cells.
  const NextStateTable& TransitionTable;
  const int32_t& nstates;
  const int32_t& DCcount;
  const int32_t (&Predecessors0)[10][10];
  const int32_t (&Predecessors1)[10][10];

  // First phase.
  const LineCombo (&LineCombos)[MaxLineCombos];
  const int32_t& LineComboCount;
  const int32_t& FitCount;  // fits found, stored or not

  // Second phase: the size of the table of triples, and how many of them
  // were tried before the search ended.
  const int32_t& TripleCount;
  const int32_t& Tried;

  // The solution store.
  const SolutionRecord (&Solutions)[MaxSolutions];
  const std::string (&SolutionEquations)[MaxSolutions][3];
  const int32_t (&SolutionLines)[MaxSolutions][3];  // L1, L2, L3 of each solution
  const int32_t (&SolutionMended)[MaxSolutions];    // bit v: the Dv text was rebuilt
  const int32_t& SolutionCount;
};

}  // namespace ormelo

/*
 * Turns the 16 cell texts into the numeric next-state table and then inverts that table into
 * predecessor lists. ReadTransitionTable must fill the table first; its count is the n that
 * PrepareStateLists can work from.
 */
#include "search/transition_table.h"

#include "search/search_work.h"
#include "text/text_forms.h"

namespace ormelo {

// Cells 0 to 7 are the next states for input 0, cells 8 to 15 those for input 1. Each half names
// seven states, so reading them returns 7.
CellTexts ExampleCells() {
  return {"E", "E", "B", "F", "A", "D", "A", "", "C", "E", "D", "B", "F", "G", "A", ""};
}

int32_t LetterToState(std::string_view cell) {
  if (cell.size() != 1 || cell[0] < 'A' || cell[0] > 'H') return 0;
  return cell[0] - 'A' + 1;
}

// Returns 0 both for unequal columns and for an empty table; only the former sets message. The
// table is overwritten in either case.
int32_t ReadTransitionTable(SearchState& ws, const CellTexts& cells, std::string& message) {
  SearchWork& w = Work(ws);
  int32_t counts[2] = {0, 0};
  for (int32_t input = 0; input < 2; ++input) {
    for (int32_t k = 1; k <= 8; ++k) {
      const int32_t next = LetterToState(cells[static_cast<size_t>(input * 8 + k - 1)]);
      w.TransitionTable[input][k] = next;
      if (next > 0) ++counts[input];
    }
  }
  // The only check: both columns name the same number of next states.
  if (counts[0] != counts[1]) {
    message = "Invalid transition table";
    return 0;
  }
  return counts[0];
}

// Expects n from 0 to 8. Lists are packed from index 0 in ascending order and end in zeros. With
// the example cells, E gets A and B for input 0 and B for input 1.
void PrepareStateLists(SearchState& ws, int32_t n, LineSink& trace) {
  SearchWork& w = Work(ws);
  w.nstates = n;
  w.DCcount = 8 - n;
  for (auto& row : w.Predecessors0)
    for (int32_t& e : row) e = 0;
  for (auto& row : w.Predecessors1)
    for (int32_t& e : row) e = 0;
  Work(ws).States0.fill(0);
  Work(ws).States1.fill(0);

  for (int32_t j = 1; j <= n; ++j) {
    int32_t n0 = 0;
    int32_t n1 = 0;
    for (int32_t i = 1; i <= n; ++i) {
      if (w.TransitionTable[0][i] == j) w.Predecessors0[j][n0++] = i;
      if (w.TransitionTable[1][i] == j) w.Predecessors1[j][n1++] = i;
    }
  }

  for (int32_t c = 1; c <= n; ++c) {
    std::string line(StateLetter(c));
    line += "   ";
    for (int32_t j = 0; j < n; ++j) {
      if (w.Predecessors0[c][j] <= 0) continue;
      line += ' ';
      line += StateLetter(w.Predecessors0[c][j]);
    }
    line += "  |  ";
    for (int32_t j = 0; j < n; ++j) {
      if (w.Predecessors1[c][j] <= 0) continue;
      line += ' ';
      line += StateLetter(w.Predecessors1[c][j]);
    }
    trace.TraceLine(line);
  }
}

}  // namespace ormelo

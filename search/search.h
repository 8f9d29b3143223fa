#pragma once

#include <cstdint>
#include <string>

#include "search/search_state.h"
#include "search/transition_table.h"
#include "text/line_sink.h"

namespace ormelo {

// What the search needs of its owner between two solutions.
class SearchHost {
 public:
  virtual ~SearchHost() = default;
  // Called once after every recorded solution.
  virtual void ProcessMessages() {}
  // Tested right after ProcessMessages.
  virtual bool StopRequested() { return false; }
  // A debugging pause point inside a trial: show "pause" and wait.
  virtual void Pause() {}
};

struct SearchStatus {
  std::string Label11;
  std::string Label18;
};

// Both phases; nstates, DCcount and the predecessor lists must be prepared.
SearchStatus RunSearch(SearchState& ws, LineSink& trace, SearchHost& host);

// The pieces of RunSearch, for tests and benchmarks.
void BuildLineCombos(SearchState& ws, LineSink& trace);
bool SpreadTriple(SearchState& ws, int32_t l1, int32_t l2, int32_t l3);  // false: codes repeat
bool CheckUniqueness(const SearchState& ws);
bool CodesAreUnique(int32_t x1, int32_t x2, int32_t x3);  // the same test on three Bitwords
bool CheckLine(SearchState& ws, int32_t v, int32_t lv, SearchHost* host = nullptr);

enum class StartOutcome {
  Searched,  // the search ran, with or without solutions
  Invalid,   // the two columns differ in size
  TooFew,    // 1 to 5 states
  Empty,     // no cell holds a state letter
};

// What Start does below the window: read and check the cells, prepare the
// lists and search. label11/label18 receive the status line texts.
StartOutcome StartSearch(SearchState& ws, const CellTexts& cells, LineSink& trace,
                         SearchHost& host, std::string& label11, std::string& label18);

}  // namespace ormelo

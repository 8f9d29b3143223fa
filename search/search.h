#pragma once

#include <cstdint>
#include <string>

#include "model/machine.h"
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
  // A pause point inside a trial (see PauseHere in text/trace.h).
  virtual void Pause() {}
};

// The status line after a search that stored no solution. The window also
// keeps the message's second half, kNoSolutionDetail, on a hidden label.
inline constexpr const char* kNoSolutionMessage = "No solution found within current";
inline constexpr const char* kNoSolutionDetail = "pattern table limits";

// Both phases; nstates, DCcount and the predecessor lists must be prepared.
// Returns the status message: "<n> solutions found" or kNoSolutionMessage.
std::string RunSearch(SearchState& ws, LineSink& trace, SearchHost& host);

// Eight slots get eight different codes under three Bitwords
// exactly when every one of the eight codes is used.
inline bool CodesAreUnique(int32_t x1, int32_t x2, int32_t x3) {
  const uint32_t b[2][3] = {
      {~static_cast<uint32_t>(x1), ~static_cast<uint32_t>(x2), ~static_cast<uint32_t>(x3)},
      {static_cast<uint32_t>(x1), static_cast<uint32_t>(x2), static_cast<uint32_t>(x3)}};
  uint32_t all = 1;
  for (int c = 0; c < 8; ++c) all &= (b[c >> 2][0] & b[(c >> 1) & 1][1] & b[c & 1][2] & 0xFFu) != 0;
  return all != 0;
}

// What Start shows in its message box for a table of 1 to 5 states.
inline constexpr const char* kTooFewStatesMessage = "state count must be >= 6";

enum class StartOutcome {
  Searched,  // the search ran, with or without solutions
  Invalid,   // the two columns differ in size
  TooFew,    // 1 to 5 states
  Empty,     // no cell holds a state letter
};

// What Start does below the window: read and check the cells, prepare the
// lists and search. message receives the status line: the search's, or
// "Invalid transition table", or nothing.
StartOutcome StartSearch(SearchState& ws, const CellTexts& cells, LineSink& trace, SearchHost& host,
                         std::string& message);

// The same for a machine read from elsewhere (a KISS2 file), which keeps
// its state count. It is turned into the search's table here and nowhere
// else. Throws std::invalid_argument unless it has one input and at most 8
// states.
StartOutcome StartSearchMachine(SearchState& ws, const Machine& machine, LineSink& trace,
                                SearchHost& host, std::string& message);

}  // namespace ormelo

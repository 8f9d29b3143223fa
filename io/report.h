#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/machine.h"
#include "optimum/encoding_search.h"
#include "search/search.h"
#include "search/search_state.h"

namespace ormelo {

// What the shown equations of a catalogue solution cost, and which of them
// are the rebuilt exact minimum rather than the catalogue's text.
struct SolutionFigures {
  int32_t literals = 0;
  std::array<bool, 3> mended{};  // D1..D3
};

// Everything ormelo-solve prints about one machine, in text or JSON.
struct Report {
  StartOutcome outcome = StartOutcome::Empty;
  // Set for a batch line that could not be run at all (not a 16-cell
  // list, or a reset state the table does not have): why, and the search
  // fields stay empty.
  std::optional<std::string> error;
  std::string message;  // the status line
  int32_t nstates = 0;
  int32_t dccount = 0;
  int32_t lineCombos = 0;
  int32_t triples = 0;
  int32_t tried = 0;
  const SearchState* ws = nullptr;  // its solutions, when searched
  std::vector<SolutionFigures> figures;  // one per stored solution
  bool optimumAsked = false;
  std::optional<EncodingResult> optimum;
  const Machine* machine = nullptr;  // the one the optimum encodes
  const std::vector<std::string>* trace = nullptr;
  // The machine's own state names (from KISS2), index state - 1; null for
  // a typed table, whose states are A..H.
  const std::vector<std::string>* stateNames = nullptr;
  std::optional<size_t> line;  // the batch file's line number
};

// The report of a finished StartSearch; the solutions stay in ws.
Report ReportSearch(const SearchState& ws, StartOutcome outcome, std::string message);

// A batch line that was not run.
Report ReportLineError(size_t line, std::string error);

// "searched", "invalid", "too_few", "empty"; "error" for a line error.
std::string_view StatusName(const Report& report);

std::string_view FlipFlopName(FlipFlopKind kind);  // "d", "t", "jk"

}  // namespace ormelo

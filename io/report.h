#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logic/cube.h"
#include "model/machine.h"
#include "optimum/encoding_search.h"
#include "search/search.h"
#include "search/search_state.h"

namespace ormelo {

// What the shown equations of a catalogue solution cost (D1..D3 and its
// outputs, as for the optimum), and which D equations are the rebuilt exact
// minimum rather than the catalogue's text.
struct SolutionFigures {
  int32_t literals = 0;
  int32_t products = 0;
  std::array<bool, 3> mended{};  // D1..D3
  std::vector<Cover> outputs;    // Z1.., exact minimum under its codes
};

// What --minimise-states found and which machine went on to be encoded.
struct StateMinimisationFigures {
  int32_t statesBefore = 0;
  int32_t statesAfter = 0;  // of the minimised machine, kept or not
  int32_t lowerBound = 0;   // no machine doing the same has fewer states
  bool proven = false;
  bool cut = false;                     // the time limit or Ctrl-C ended the search early
  std::vector<std::string> givenNames;  // the given machine's states
  std::vector<std::string> classNames;  // the minimised machine's states
  std::vector<int32_t> stateClasses;    // per given state, kNoState: unreachable
  bool keptMinimised = true;
  std::string why;  // one line: why that machine was kept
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
  const SearchState* ws = nullptr;       // its solutions, when searched
  std::vector<SolutionFigures> figures;  // one per stored solution
  // False for a machine the catalogue does not take: message says why,
  // and the optimum runs unasked.
  bool catalogueRun = true;
  bool optimumAsked = false;
  std::optional<EncodingResult> optimum;
  CostFigure figure = CostFigure::Literals;  // the one the optimum minimised
  // The designer's own codes (--codes), costed as the optimum is.
  bool givenAsked = false;
  std::optional<EncodingResult> given;
  const Machine* machine = nullptr;  // the one searched, when it was
  std::optional<StateMinimisationFigures> stateMinimisation;
  const std::vector<std::string>* trace = nullptr;
  // The machine's own state names (from KISS2), index state - 1; null for
  // a typed table, whose states are A..H.
  const std::vector<std::string>* stateNames = nullptr;
  std::optional<size_t> line;           // the batch file's line number
  std::optional<std::string> file;      // the file's name, one of several
  bool sorted = false;                  // solutions by literals, then products, then number
  std::optional<int32_t> onlySolution;  // write that solution (1-based) alone
};

// Adds each stored solution's outputs, minimised exactly under its codes,
// to its figures.
void AddSolutionOutputs(Report& report, const Machine& machine);

// The indices of the stored solutions in the order they are written: as
// found, or with report.sorted the cheapest first (literals, then products,
// then the order found).
std::vector<int32_t> SolutionOrder(const Report& report);

// With both solutions and an optimum: "optimum: 15 literals, 2 fewer than
// solution 13" against the cheapest solution written ("as many as", "2
// more than"); "" otherwise.
std::string OptimumComparison(const Report& report);

// The report of a finished StartSearch; the solutions stay in ws.
Report ReportSearch(const SearchState& ws, StartOutcome outcome, std::string message);

// A batch line that was not run.
Report ReportLineError(size_t line, std::string error);

// "searched", "invalid", "too_few", "empty"; "error" for a line error.
std::string_view StatusName(const Report& report);

std::string_view FlipFlopName(FlipFlopKind kind);    // "d", "t", "jk"
std::string_view CostFigureName(CostFigure figure);  // "literals", "pla-terms"
// The bound of a search result in the figure it minimised: literals, or
// rows of the shared cover.
int32_t LowerBound(const EncodingResult& result);

}  // namespace ormelo

// The 16 cell texts, written as `ormelo-solve --cells` takes them, through
// the table checks and the whole search with its trace. A crash file
// reproduces on its own, and a wrong solution also shows with
// ormelo-solve --cells "$(cat crash-...)".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "io/cells.h"
#include "search/search.h"
#include "search/search_state.h"
#include "search/transition_table.h"

namespace {

// A second workspace, untraced, to search the same table again.
ormelo::SearchState& Other() {
  static ormelo::SearchState* ws = new ormelo::SearchState();
  return *ws;
}

const ormelo::CellTexts& Example() {
  static const ormelo::CellTexts cells = ormelo::ExampleCells();
  return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view list(reinterpret_cast<const char*>(data), size);
  const std::optional<ormelo::CellTexts> cells = ormelo::CellsFromList(list);
  if (!cells) return -1;  // not 16 fields: nothing new to learn from it

  ormelo::SearchState& ws = ormelo::fuzz::TracedWorkspace();
  ormelo::fuzz::CountingSink trace;
  ormelo::SearchHost host;
  std::string message;
  const ormelo::StartOutcome outcome = ormelo::StartSearch(ws, *cells, trace, host, message);
  ormelo::fuzz::CheckStart(ws, outcome, message);
  if (outcome != ormelo::StartOutcome::Searched) return 0;

  // The same table on a second workspace, without the trace, right after
  // another search: neither the trace nor what a reused workspace holds
  // from before may change what is found. The other search comes first
  // each time, so a crash file still reproduces on its own.
  ormelo::SearchState& other = Other();
  ormelo::NullSink untraced;
  std::string otherMessage;
  ormelo::StartSearch(other, Example(), untraced, host, otherMessage);
  if (ormelo::StartSearch(other, *cells, untraced, host, otherMessage) != outcome ||
      otherMessage != message)
    ormelo::fuzz::Fail("another outcome without the trace or after another search", message);
  ormelo::fuzz::CheckSameResults(ws, other);
  return 0;
}

// The 16 cell texts, written as `ormelo-solve --cells` takes them, through
// the table checks and the whole search with its trace. A crash file is a
// reproducer as it stands: ormelo-solve --cells "$(cat crash-...)".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/checks.h"
#include "search/search.h"
#include "search/search_state.h"
#include "search/transition_table.h"

namespace {

// About 2 MB, made once and reused the way the window reuses its own.
ormelo::SearchState& Workspace() {
  static ormelo::SearchState* ws = [] {
    auto* state = new ormelo::SearchState();
    state->TempoTrace = true;
    return state;
  }();
  return *ws;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view list(reinterpret_cast<const char*>(data), size);
  const std::optional<ormelo::CellTexts> cells = ormelo::CellsFromList(list);
  if (!cells) return -1;  // not 16 fields: nothing new to learn from it

  ormelo::SearchState& ws = Workspace();
  ormelo::fuzz::CountingSink trace;
  ormelo::SearchHost host;
  std::string message;
  const ormelo::StartOutcome outcome = ormelo::StartSearch(ws, *cells, trace, host, message);
  ormelo::fuzz::CheckStart(ws, outcome, message);
  return 0;
}

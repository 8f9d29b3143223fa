#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "search/search_state.h"
#include "text/line_sink.h"

namespace ormelo {

// The 16 cell texts: input 0 of A..H, then input 1 of A..H.
using CellTexts = std::array<std::string, 16>;

// The seven-state machine the window starts with.
CellTexts ExampleCells();

int32_t LetterToState(std::string_view cell);

// Fills TransitionTable; returns the state count, or 0 (message then holds
// "Invalid transition table" when the columns differ in size).
int32_t ReadTransitionTable(SearchState& ws, const CellTexts& cells, std::string& message);

// n is 6..8.
void PrepareStateLists(SearchState& ws, int32_t n, LineSink& trace);

}  // namespace ormelo

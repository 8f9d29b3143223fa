#pragma once

// The 16 cells, as the window and a table file give them: the next state
// for input 0 of A..H, then for input 1 of A..H.

#include <optional>
#include <string>
#include <string_view>

#include "model/machine.h"
#include "search/transition_table.h"

namespace ormelo {

// "E,E,B,..." as the 16 cell texts, each field as it stands; nullopt unless
// there are exactly 16 fields.
std::optional<CellTexts> CellsFromList(std::string_view list);

// Why a list is not 16 cells: "needs 16 comma-separated fields, got N".
std::string FieldCountError(std::string_view list);

// The machine the cells describe, as the search reads them: as many states
// A.. as cells of input 0 hold a state letter; a cell naming no state, or a
// state beyond that count, is a don't-care. No outputs, no reset state.
Machine MachineFromCells(const CellTexts& cells);

}  // namespace ormelo

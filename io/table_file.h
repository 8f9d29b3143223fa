#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "search/transition_table.h"

namespace ormelo {

// A table is a few hundred bytes; the cap keeps a wrong path such as an
// endless device from running the tool out of memory.
inline constexpr size_t kMaxTableBytes = 1 << 20;

// The 16 cells from a table file's text: one line 'STATE NEXT0 NEXT1' per
// state, '-' for an empty cell, '#' to the end of a line is a comment.
// Throws InputError "NAME:LINE: what is wrong".
CellTexts CellsFromTable(std::string_view content, std::string_view name);

// Reads and parses the table file at path ("-": standard input).
CellTexts ReadTableFile(const std::string& path);

}  // namespace ormelo

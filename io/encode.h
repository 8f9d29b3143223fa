#pragma once

// A catalogue solution as an encoding with its covers, like the optimum's,
// so that every writer takes one shape.

#include <cstdint>
#include <vector>

#include "logic/cube.h"
#include "model/machine.h"
#include "optimum/encoding_search.h"
#include "search/search_state.h"

namespace ormelo {

// The D1..D3 covers of catalogue solution `index` (0-based), read from its
// stored texts. Throws std::logic_error for a text that is not a sum of
// products: the search mends every stored text, so that is a defect.
std::vector<Cover> CatalogueCovers(const SearchState& ws, int32_t index);

// Catalogue solution `index` of a finished search of the machine: its
// codes and D covers; outputs, which the catalogue does not cover, are
// minimised exactly under its codes. Throws std::out_of_range for no such
// solution.
EncodingResult EncodeSolution(const Machine& machine, const SearchState& ws, int32_t index);

}  // namespace ormelo

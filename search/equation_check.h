#pragma once

#include <cstdint>

#include "logic/minimize.h"
#include "search/search_state.h"

namespace ormelo {

// The function Dv must implement under the codes given by the Bitwords x1,
// x2, x3: on-set and care set over u, x1, x2, x3.
Function4 RequiredD(const SearchState& ws, int32_t x1, int32_t x2, int32_t x3, int32_t v);

// Replaces every equation text of the trial that is wrong at a care point
// by an exact minimum sum of products. Returns which were replaced (bit v).
int32_t MendEquations(SearchState& ws);

}  // namespace ormelo

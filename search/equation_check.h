#pragma once

#include <cstdint>

#include "search/search_state.h"

namespace ormelo {

// The function Dv must implement under the codes given by the Bitwords x1,
// x2, x3, over the points of logic/minimize.h: on-set and care set.
struct RequiredFunction {
  uint16_t On;
  uint16_t Care;
};
RequiredFunction RequiredD(const SearchState& ws, int32_t x1, int32_t x2, int32_t x3, int32_t v);

// Replaces every equation text of the trial that is wrong at a care point
// by an exact minimum sum of products. Returns which were replaced (bit v).
int32_t MendEquations(SearchState& ws);

}  // namespace ormelo

#pragma once

// Inside logic/ and its tests: the exact shared cover with a chosen way of
// building its covering problem, so that the two ways can be compared.

#include <optional>
#include <vector>

#include "logic/sop.h"

namespace ormelo::detail {

enum class CoverRows {
  kGrouped,    // one row per set of candidates covering a pair (above six variables)
  kEveryPair,  // one row per (function, on-point) pair
};

// ExactMultiOutput on truth tables, its covering rows built as `rows` says.
std::optional<PlaCover> ExactMultiOutputWith(const std::vector<TruthTable>& functions,
                                             int32_t variables, int64_t budget, CoverRows rows);

}  // namespace ormelo::detail

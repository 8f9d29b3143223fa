#pragma once

// Inside logic/ and its tests: the exact shared cover by its short cuts or
// without them, so that the two can be compared.

#include <optional>
#include <vector>

#include "logic/sop.h"

namespace ormelo::detail {

enum class ExactPath {
  kShort,  // ExactMultiOutput's
  kPlain,  // every set of functions walked on every variable, a row per (function, on-point)
};

std::optional<PlaCover> ExactMultiOutputBy(const std::vector<TruthTable>& functions,
                                           int32_t variables, int64_t budget, ExactPath path);

}  // namespace ormelo::detail

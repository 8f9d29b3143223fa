#pragma once

// Inside optimum/: the search under CostFigure::PlaTerms, the rows of one
// shared multi-output cover.

#include <optional>

#include "model/machine.h"
#include "optimum/encoding_search.h"

namespace ormelo::detail {

// FindBestEncoding for the PLA figure. It starts from the literal search's
// codes and from codes that embed the machine's symbolic groups of states
// as faces, improves them under the shared cover, and where the encodings
// are few enough proves the least number of rows by branch and bound. The
// result never has more rows than the literal search's codes give.
std::optional<EncodingResult> FindBestPlaEncoding(const Machine& machine,
                                                  const EncodingOptions& options);

}  // namespace ormelo::detail

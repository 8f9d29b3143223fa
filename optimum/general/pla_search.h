#pragma once

// Inside optimum/: the search under CostFigure::PlaTerms, the rows of one
// shared multi-output cover.

#include <optional>

#include "model/machine.h"
#include "optimum/encoding_search.h"

namespace ormelo::detail {

// FindBestEncoding for the PLA figure. It starts from LiteralStart's
// codes and from codes that embed the machine's symbolic groups of states
// as faces, improves them under the shared cover, and where the encodings
// are few enough proves the least number of rows by branch and bound. The
// result never has more rows than LiteralStart's codes give.
std::optional<EncodingResult> FindBestPlaEncoding(const Machine& machine,
                                                  const EncodingOptions& options);

// The literal codes FindBestPlaEncoding starts from: FindBestEncoding's
// where its branch and bound is quick (up to 12 states, or 16 on tables of
// up to 14 variables); beyond, those of its local search alone, with
// neither its branch and bound nor its lower bound: the seed it gives that
// search up to 16 states, else 1/share of the work it gives that search.
std::optional<EncodingResult> LiteralStart(const Machine& machine, const EncodingOptions& options,
                                           int32_t share);

}  // namespace ormelo::detail

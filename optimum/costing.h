#pragma once

// Inside optimum/: each part's costing of codes someone gives, which
// CostEncoding chooses between.

#include <optional>

#include "model/machine.h"
#include "optimum/encoding_search.h"

namespace ormelo::detail {

// class_walk/: the exact minimum covers of a machine FindOptimum takes
// (one input, up to kOptimumMaxStates states and kOptimumMaxOutputs
// outputs) under three-bit codes, each function minimised over u x1 x2 x3
// as the walk costs it; plaTerms counts distinct products and there is no
// shared cover yet. The reset state plays no part. nullopt for another
// machine or codes not valid for it. Throws std::logic_error for covers
// that fail their check.
std::optional<EncodingResult> CostByClassWalk(const Machine& machine, const Encoding& encoding,
                                              FlipFlopKind kind);

// general/: the covers, cost and shared cover of codes for any machine, as
// the general search builds its result; see CostEncoding for the options
// used and when it gives nullopt.
std::optional<EncodingResult> CostInGeneral(const Machine& machine, const Encoding& encoding,
                                            const EncodingOptions& options);

}  // namespace ormelo::detail

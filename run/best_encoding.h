#pragma once

// The one place that decides which search finds a machine's best encoding.

#include <optional>

#include "model/machine.h"
#include "optimum/encoding_search.h"

namespace ormelo {

// FindOptimum where it applies (one input, up to eight states, three bits,
// the literal figure), so that those machines keep the answers they have
// always had; FindBestEncoding for every other machine. Either way the
// result carries the shared multi-output cover. nullopt and throws as
// FindBestEncoding does.
std::optional<EncodingResult> BestEncoding(const Machine& machine, const EncodingOptions& options);

// Codes someone chose, costed as BestEncoding would cost them (its reset
// state plays no part): the covers, both figures and the shared cover;
// proven is false and lowerBound zero. nullopt for codes that are not valid
// for the machine; throws std::logic_error for covers that fail their check.
std::optional<EncodingResult> CostCodes(const Machine& machine, const Encoding& encoding,
                                        FlipFlopKind kind);

}  // namespace ormelo

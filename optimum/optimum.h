#pragma once

// The exact optimum of a machine with one input and up to eight states over
// three code bits: the fast path of the encoding search, the walk over
// classes of codes in class_walk/. CostEncoding (encoding_search.h) costs
// given codes the way it does.

#include <cstdint>
#include <optional>

#include "model/machine.h"
#include "optimum/encoding_search.h"

namespace ormelo {

inline constexpr int32_t kOptimumMaxStates = 8;
inline constexpr int32_t kOptimumMaxOutputs = 16;

// The encoding whose exact minimum equations (each next-state and output
// equation minimised on its own, fewest literals then fewest products) have
// the fewest literals in all; ties: fewer products, then the smallest code
// list (state 0's code first). Codes are always three bits, whatever the
// state count. Codes no state uses, points no transition covers and outputs
// not cared for are don't-cares. With a reset state (options.resetState, else
// the machine's), only encodings that give it 000 count.
// Of the options only kind, resetState and bits (0 or 3) matter: the search
// always finishes, so the result is proven; plaTerms counts the distinct
// products of the covers.
// nullopt unless the machine has one input, 1 to kOptimumMaxStates states
// and at most kOptimumMaxOutputs outputs, the reset state is one of them,
// and the figure is Literals.
// Throws std::logic_error if the result fails its own check against the
// machine: that is a defect, never an answer.
std::optional<EncodingResult> FindOptimum(const Machine& machine,
                                          const EncodingOptions& options = {});

// The check FindOptimum makes of its result: distinct three-bit codes, the
// reset state (options', else the machine's) at 000, covers that give the
// machine's next states and cared outputs, and a cost that is theirs.
// Throws std::logic_error naming the first fault. It does not check
// optimality.
void CheckOptimum(const Machine& machine, const EncodingOptions& options,
                  const EncodingResult& result);

}  // namespace ormelo

// Given codes cost what the search that would have found them sees: the
// class walk's covers where it takes the machine, the general costing's
// everywhere else.
#include <optional>

#include "optimum/costing.h"
#include "optimum/encoding_search.h"

namespace ormelo {

std::optional<EncodingResult> CostEncoding(const Machine& machine, const Encoding& encoding,
                                           const EncodingOptions& options) {
  if (encoding.bits == 3 && (options.bits == 0 || options.bits == 3)) {
    if (std::optional<EncodingResult> walked =
            detail::CostByClassWalk(machine, encoding, options.kind)) {
      // Codes the general costing refuses (the reset state's not 0) are
      // refused here too.
      if (!AddSharedCover(machine, options, *walked)) return std::nullopt;
      walked->proven = false;
      walked->lowerBound = SopCost{};
      return walked;
    }
  }
  return detail::CostInGeneral(machine, encoding, options);
}

}  // namespace ormelo

#include "run/best_encoding.h"

#include <stdexcept>

#include "optimum/optimum.h"

namespace ormelo {

std::optional<EncodingResult> BestEncoding(const Machine& machine, const EncodingOptions& options) {
  const int32_t bits = options.bits != 0 ? options.bits : MinimumCodeBits(machine.StateCount());
  if (bits == 3) {
    EncodingOptions fast = options;
    fast.bits = 3;
    if (std::optional<EncodingResult> found = FindOptimum(machine, fast)) {
      // The fast path counts distinct products; the shared cover is the
      // general search's, for the same codes.
      const std::optional<EncodingResult> shared = CostEncoding(machine, found->encoding, fast);
      if (!shared) throw std::logic_error("the optimum's codes do not cost as an encoding");
      found->pla = shared->pla;
      found->plaTerms = shared->plaTerms;
      return found;
    }
  }
  return FindBestEncoding(machine, options);
}

}  // namespace ormelo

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
      // general search's, built from the covers it already has.
      if (!AddSharedCover(machine, fast, *found))
        throw std::logic_error("the optimum's codes do not cost as an encoding");
      return found;
    }
  }
  return FindBestEncoding(machine, options);
}

std::optional<EncodingResult> CostCodes(const Machine& machine, const Encoding& encoding,
                                        FlipFlopKind kind) {
  Machine free = machine;
  free.resetState = kNoState;
  EncodingOptions options;
  options.kind = kind;
  options.bits = encoding.bits;
  return CostEncoding(free, encoding, options);
}

}  // namespace ormelo

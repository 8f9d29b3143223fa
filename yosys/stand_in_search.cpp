// TEMPORARY: stands in for the search until it lands, so that the plugin
// and its tests can run. Plain binary codes, the reset state at zero.

#include "optimum/encoding_search.h"

namespace ormelo {

std::optional<EncodingResult> FindBestEncoding(const Machine& machine,
                                               const EncodingOptions& options) {
  const int32_t states = machine.StateCount();
  const int32_t reset = options.resetState != kNoState ? options.resetState : machine.resetState;
  if (states == 0 || (reset != kNoState && (reset < 0 || reset >= states))) return std::nullopt;
  EncodingResult result;
  result.encoding.bits = options.bits > 0 ? options.bits : MinimumCodeBits(states);
  for (int32_t s = 0; s < states; ++s) result.encoding.codes.push_back(static_cast<uint32_t>(s));
  if (reset != kNoState)
    std::swap(result.encoding.codes[0], result.encoding.codes[static_cast<size_t>(reset)]);
  result.proven = false;
  return result;
}

}  // namespace ormelo

#pragma once

#include <string>
#include <string_view>

#include "model/machine.h"
#include "optimum/encoding_search.h"

namespace ormelo {

// The encoded machine as a BLIF model of latches and sums of products; the
// latches start at the reset state's code when the machine has one. The
// model name is reduced to an identifier.
// Throws std::logic_error for a result that does not fit the machine.
std::string ExportBlif(const Machine& machine, const EncodingResult& result,
                       std::string_view modelName);

}  // namespace ormelo

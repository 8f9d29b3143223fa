#pragma once

#include <string>

#include "model/machine.h"
#include "optimum/encoding_search.h"

namespace ormelo {

// The machine in KISS2 with its codes (.code) and its reset state (.r), so
// that ReadKiss2 reads back the same machine, states in the same order.
// State names are changed only where KISS2 could not hold them. Throws
// std::logic_error for codes that do not fit the machine.
std::string ExportKiss2(const Machine& machine, const EncodingResult& result);

}  // namespace ormelo

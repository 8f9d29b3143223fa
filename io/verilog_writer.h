#pragma once

#include <string>
#include <string_view>

#include "model/machine.h"
#include "optimum/encoding_search.h"

namespace ormelo {

// The encoded machine as a Verilog-2005 module with a synchronous reset to
// the reset state (else the first state). Names from the input (module and
// state names) are reduced to identifiers.
// Throws std::logic_error for a result that does not fit the machine.
std::string ExportVerilog(const Machine& machine, const EncodingResult& result,
                          std::string_view moduleName);

}  // namespace ormelo

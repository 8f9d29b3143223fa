#pragma once

#include <string>
#include <string_view>

#include "model/machine.h"
#include "optimum/encoding_search.h"

namespace ormelo {

enum class ExportFormat { Kiss2, Blif, Verilog, Dot };

// The encoded machine in the format; name names the model or module.
std::string Export(ExportFormat format, const Machine& machine, const EncodingResult& result,
                   std::string_view name);

}  // namespace ormelo

/*
 * Turns an encoded machine into text by handing it to the writer for the chosen format; the name
 * reaches all of them but KISS2.
 */
#include "run/export.h"

#include "io/blif_writer.h"
#include "io/dot_writer.h"
#include "io/kiss2_writer.h"
#include "io/verilog_writer.h"

namespace ormelo {

std::string Export(ExportFormat format, const Machine& machine, const EncodingResult& result,
                   std::string_view name) {
  switch (format) {
    case ExportFormat::Kiss2: return ExportKiss2(machine, result);
    case ExportFormat::Blif: return ExportBlif(machine, result, name);
    case ExportFormat::Verilog: return ExportVerilog(machine, result, name);
    case ExportFormat::Dot: return ExportDot(machine, result, name);
  }
  // Reached only when format holds a value outside the enumeration.
  return {};
}

}  // namespace ormelo

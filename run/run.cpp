#include "run/run.h"

#include <sstream>

#include "io/encode.h"
#include "io/identifiers.h"
#include "io/json_writer.h"
#include "io/printable.h"
#include "io/text_writer.h"
#include "io/whole_file.h"
#include "run/batch.h"
#include "run/read.h"
#include "run/solver.h"

namespace ormelo {

void WriteReport(std::ostream& out, const RunOptions& options, const Report& report) {
  if (options.json) {
    WriteJson(out, report, options.batch ? JsonLayout::OneLine : JsonLayout::Spread);
  } else if (options.trace && !report.error) {
    if (report.line) out << "line " << *report.line << '\n';
    if (report.trace) {
      for (const std::string& line : *report.trace) out << line << '\n';
    }
  } else {
    WriteText(out, report);
  }
}

void Emit(std::ostream& out, const std::string& text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) throw RunError(ErrorKind::File, "cannot write the output");
}

bool Searched(const Report& report) {
  return !report.error && report.outcome == StartOutcome::Searched;
}

namespace {

// The chosen solution or the optimum, encoded and written out; the machine
// starts from reset (or its first state).
std::string ExportOf(const RunOptions& options, const Report& report, Machine machine,
                     int32_t reset) {
  const SearchState& ws = *report.ws;
  machine.resetState = reset;
  EncodingResult encoded;
  if (options.optimum) {
    encoded = *report.optimum;
  } else {
    if (options.solution > ws.SolutionCount) {
      throw RunError(ErrorKind::Refused,
                     "there is no solution " + std::to_string(options.solution) +
                         " to export (the search stored " + std::to_string(ws.SolutionCount) + ")");
    }
    encoded = EncodeSolution(machine, ws, options.solution - 1);
  }
  const std::string name =
      options.table ? ModuleNameFromPath(*options.table) : ModuleNameFromPath("");
  return Export(*options.exportFormat, machine, encoded, name);
}

bool RunOne(const RunOptions& options, std::ostream& out, OptimumFinder findOptimum) {
  const MachineInput input = ReadMachine(options);
  const int32_t reset = OptimumReset(options, input);
  // Exports start from the reset state asked for, else from the file's.
  const int32_t exportReset = reset != kNoState ? reset : input.machine.resetState;
  Solver solver(options, findOptimum, reset);
  const Report report = input.cells ? solver.Solve(*input.cells) : solver.Solve(input.machine);
  std::ostringstream text;
  WriteReport(text, options, report);
  if (options.exportFormat && Searched(report)) {
    const std::string exported = ExportOf(options, report, input.machine, exportReset);
    if (!options.output) {
      Emit(out, exported);
      return true;
    }
    try {
      WriteWholeFile(*options.output, exported);
    } catch (const std::runtime_error& error) {
      throw RunError(ErrorKind::File, PrintableWhole(error.what()));
    }
  }
  Emit(out, text.str());
  return Searched(report);
}

}  // namespace

bool Run(const RunOptions& options, std::ostream& out, OptimumFinder findOptimum) {
  return options.batch ? RunBatch(options, out, findOptimum) : RunOne(options, out, findOptimum);
}

}  // namespace ormelo

/*
 * Carries a run from its options to its written output, either one machine here or a whole batch
 * through RunBatch. For one machine it settles where the export goes, reads the input, prints
 * warnings, solves, and builds the report in memory before anything reaches the output. An export
 * is then written ahead of the report, or in place of it when no output was named. Failures it
 * detects leave as RunError, and the returned flag tells whether a search took place without
 * error.
 */
#include "run/run.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "io/encode.h"
#include "io/file_identity.h"
#include "io/identifiers.h"
#include "io/json_writer.h"
#include "io/printable.h"
#include "io/text_writer.h"
#include "io/whole_file.h"
#include "run/batch.h"
#include "run/read.h"
#include "run/solver.h"

namespace ormelo {

void WriteReport(std::ostream& out, const RunOptions& options, const Report& given) {
  Report labelled;
  // The report is copied only when a label has to replace its file name; otherwise the caller's
  // own is used.
  if (options.fileLabel) {
    labelled = given;
    labelled.file = options.fileLabel;
  }
  const Report& report = options.fileLabel ? labelled : given;
  if (options.json) {
    // Batch reports follow one another in one stream, so each stays on a single line.
    WriteJson(out, report,
              options.batch || options.jsonLines ? JsonLayout::OneLine : JsonLayout::Spread);
  } else if (options.trace && !report.error && report.catalogueRun) {
    if (report.file) out << "file " << PrintableWhole(*report.file) << '\n';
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
  // Buffered output may fail only when it is flushed, so the stream is tested after this.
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
  // The machine is a by-value copy, so setting its start leaves the caller's machine alone.
  machine.resetState = reset;
  EncodingResult encoded;
  // Chosen codes win over everything else; the optimum comes next, and also stands in when no
  // catalogue was run.
  if (report.given) {
    encoded = *report.given;
  } else if (options.optimum || !report.catalogueRun) {
    encoded = *report.optimum;
  } else {
    const SearchState& ws = *report.ws;
    if (ws.SolutionCount == 0) {
      throw RunError(ErrorKind::Refused,
                     "there is no catalogue solution to export (use --optimum)");
    }
    if (options.solution > ws.SolutionCount) {
      throw RunError(ErrorKind::Refused,
                     "there is no solution " + std::to_string(options.solution) +
                         " to export (the search stored " + std::to_string(ws.SolutionCount) + ")");
    }
    // Solutions count from 1 in the options and from 0 in the store: with 5 stored, solution 3
    // passes the check above and index 2 is encoded.
    encoded = EncodeSolution(machine, ws, options.solution - 1);
  }
  const std::string name = options.module  ? *options.module
                           : options.table ? ModuleNameFromPath(*options.table)
                                           : ModuleNameFromPath("");
  try {
    return Export(*options.exportFormat, machine, encoded, name);
  } catch (const std::logic_error& error) {
    throw RunError(ErrorKind::Internal, "the export failed, so it is not written (" +
                                            PrintableWhole(error.what()) + ")");
  }
}

enum class OutputTarget { File, StandardOutput, StandardError };

// "-", and any name of the file already open as standard output or error,
// is written through that stream: replacing the file would cut off what
// the shell appended before and lose what is printed after. A name of an
// input file is refused before anything is written.
OutputTarget TargetOf(const RunOptions& options) {
  const std::string& path = *options.output;
  if (path == "-") return OutputTarget::StandardOutput;
  const std::optional<FileIdentity> target = IdentityOfPath(path);
  // With no identity there is nothing to compare against the input or the open streams.
  if (!target) return OutputTarget::File;
  // A terminal or a pipe may be read and written; only a file is lost.
  std::error_code error;
  // The overload taking an error code returns false on failure instead of throwing, which merely
  // skips this check.
  if (options.table && std::filesystem::is_regular_file(path, error)) {
    const std::optional<FileIdentity> input =
        *options.table == "-" ? IdentityOfDescriptor(0) : IdentityOfPath(*options.table);
    // Input from "-" is compared through descriptor 0, so a file redirected into standard input is
    // recognised too. An input without an identity never equals the target.
    if (input == target) {
      throw RunError(ErrorKind::Usage, "--output '" + PrintableWhole(path) +
                                           "' is the input file; give another name");
    }
  }
  // When both streams are open on the same file, standard output is chosen.
  if (IdentityOfDescriptor(1) == target) return OutputTarget::StandardOutput;
  if (IdentityOfDescriptor(2) == target) return OutputTarget::StandardError;
  return OutputTarget::File;
}

// Likely mistakes in the file, on standard error; with --strict they end
// the run.
void ReportWarnings(const RunOptions& options, const std::vector<std::string>& warnings,
                    std::ostream& err) {
  for (std::string line : warnings) {
    // The marker is 11 characters long, so "a:4: warning: x" becomes "a:4: error: x". Each warning
    // must contain it, since replace throws when find returns npos.
    if (options.strict) line.replace(line.find(": warning: "), 11, ": error: ");
    err << line << '\n';
  }
  err.flush();
  if (options.strict && !warnings.empty()) {
    throw RunError(ErrorKind::File, "--strict: the file's warnings are errors");
  }
}

bool RunOne(const RunOptions& options, std::ostream& out, std::ostream& err,
            OptimumFinder findOptimum) {
  // Settled before the input is read, so an output that names the input is refused before any
  // solving. Without an output the value is not used.
  const OutputTarget target = options.output ? TargetOf(options) : OutputTarget::File;
  const MachineInput input = ReadMachine(options);
  ReportWarnings(options, input.warnings, err);
  const int32_t reset = OptimumReset(options, input);
  // Exports start from the reset state asked for, else from the file's.
  const int32_t exportReset = reset != kNoState ? reset : input.machine.resetState;
  // The solver gets only the reset asked for, not the export's fallback. A report can point at a
  // machine the solver holds, so the solver must outlive the export below.
  Solver solver(options, findOptimum, reset);
  const Report report = options.minimiseStates ? solver.SolveMinimised(input.machine)
                        : input.cells          ? solver.Solve(*input.cells)
                                               : solver.Solve(input.machine, input.codes);
  if (options.solutionGiven && Searched(report) && !report.catalogueRun) {
    // Dropping the message's first word turns "catalogue: not run with --minimise-states" into
    // "not run with --minimise-states". A message without a space stays whole, because npos + 1
    // wraps to 0.
    throw RunError(ErrorKind::Refused,
                   "--solution chooses a catalogue solution, and this machine has no "
                   "catalogue (" +
                       report.message.substr(report.message.find(' ') + 1) + ")" +
                       (options.exportFormat ? "; its export is the optimum's" : ""));
  }
  if (options.onlySolution && Searched(report) &&
      *options.onlySolution > report.ws->SolutionCount) {
    throw RunError(ErrorKind::Refused,
                   "there is no solution " + std::to_string(*options.onlySolution) +
                       " (the search stored " + std::to_string(report.ws->SolutionCount) + ")");
  }
  // Kept in memory so that an export that throws leaves no report on the output.
  std::ostringstream text;
  WriteReport(text, options, report);
  if (options.exportFormat && Searched(report)) {
    // A minimised machine starts in the class of the given start.
    const bool minimised = report.stateMinimisation && report.stateMinimisation->keptMinimised;
    // The codes belong to the states of the machine that was kept, so a minimised result must be
    // exported with that machine and not the one read.
    const std::string exported =
        minimised ? ExportOf(options, report, *report.machine, report.machine->resetState)
                  : ExportOf(options, report, input.machine, exportReset);
    if (!options.output) {
      // With no output named, the export takes the place of the report.
      Emit(out, exported);
      return true;
    }
    if (target == OutputTarget::StandardOutput) {
      Emit(out, exported);
    } else if (target == OutputTarget::StandardError) {
      Emit(err, exported);
    } else {
      try {
        WriteWholeFile(*options.output, exported);
      } catch (const std::runtime_error& error) {
        throw RunError(ErrorKind::File, PrintableWhole(error.what()));
      }
    }
  }
  Emit(out, text.str());
  return Searched(report);
}

}  // namespace

bool Run(const RunOptions& options, std::ostream& out, std::ostream& err,
         OptimumFinder findOptimum) {
  return options.batch ? RunBatch(options, out, findOptimum)
                       : RunOne(options, out, err, findOptimum);
}

}  // namespace ormelo

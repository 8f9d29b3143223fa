/*
 * Solves a batch file line by line with one Solver and writes each report before reading the next
 * line. A refused line becomes an error report and the batch goes on; other errors end it, with
 * the earlier reports already written. The result is true when no handled line went unsearched, so
 * also for an empty batch.
 */
#include "run/batch.h"

#include <algorithm>
#include <sstream>

#include "io/batch_file.h"
#include "io/cells.h"
#include "io/input_file.h"
#include "run/solver.h"

namespace ormelo {

bool RunBatch(const RunOptions& options, std::ostream& out, OptimumFinder findOptimum) {
  Solver solver(options, findOptimum, options.reset);
  bool refused = false;
  try {
    InputFile file(*options.batch);
    BatchReader reader(file);
    BatchLine line;
    std::ostringstream text;
    bool first = true;
    // The stop flag is tested only between lines, so a line already read is still handled in full.
    while (!(options.stop && options.stop->load()) && reader.Next(line)) {
      Report report;
      try {
        const std::optional<CellTexts> cells = CellsFromList(line.text);
        if (!cells) throw RunError(ErrorKind::Refused, FieldCountError(line.text));
        report = solver.Solve(*cells);
        report.line = line.number;
      } catch (const RunError& error) {
        // The line number is attached here as the error's where().
        if (error.kind() == ErrorKind::Internal) {
          throw RunError(error.kind(), error.what(), "line " + std::to_string(line.number) + ": ");
        }
        if (error.kind() != ErrorKind::Refused) throw;
        report = ReportLineError(line.number, error.what());
        report.optimumAsked = options.optimum;
        report.givenAsked = options.given();
      }
      refused = refused || !Searched(report);
      text.str("");
      // The blank line separates text reports; JSON stays one report per line.
      if (!options.json && !first) text << '\n';
      first = false;
      WriteReport(text, options, report);
      Emit(out, text.str());
    }
  } catch (const InputError& error) {
    throw RunError(ErrorKind::File, error.what());
  }
  return !refused;
}

}  // namespace ormelo

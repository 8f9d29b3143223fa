#pragma once

// Inside run/: the pieces one machine and a batch share.

#include <ostream>
#include <string>

#include "io/report.h"
#include "run/run.h"

namespace ormelo {

// The report as the options print it.
void WriteReport(std::ostream& out, const RunOptions& options, const Report& report);
// Writes and flushes; throws RunError (File) when the output fails.
void Emit(std::ostream& out, const std::string& text);
bool Searched(const Report& report);

// Every line of options.batch, each report written as soon as it is made.
bool RunBatch(const RunOptions& options, std::ostream& out, OptimumFinder findOptimum);

}  // namespace ormelo

#include "cli/solve.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "io/batch_file.h"
#include "io/input_file.h"
#include "io/json_writer.h"
#include "io/printable.h"
#include "io/report.h"
#include "io/table_file.h"
#include "io/text_writer.h"
#include "search/search.h"
#include "search/search_state.h"
#include "search/transition_table.h"
#include "text/line_sink.h"
#include "text/text_forms.h"

namespace ormelo {
namespace {

constexpr const char* kUsage =
    "usage: ormelo-solve [OPTIONS] (--cells LIST | TABLE | - | --batch FILE)\n"
    "\n"
    "Searches 3-bit state encodings (x1 x2 x3) of a machine with one input u\n"
    "and 6 to 8 states A..H, and prints the stored solutions.\n"
    "\n"
    "  --cells LIST      the 16 cell texts, comma-separated: the next state for\n"
    "                    input 0 of A..H, then for input 1 of A..H; an empty\n"
    "                    field is an empty cell\n"
    "  TABLE             a file of lines 'STATE NEXT0 NEXT1', e.g. 'A E C';\n"
    "                    '-' is an empty cell, '#' starts a comment; '-' as the\n"
    "                    file name reads standard input\n"
    "  --batch FILE      many machines, one 16-cell list (as for --cells) a\n"
    "                    line; blank lines and '#' lines are skipped; '-'\n"
    "                    reads standard input\n"
    "  --optimum         also print the optimum: the encoding whose exact\n"
    "                    minimum equations have the fewest literals in all\n"
    "                    (ties: fewer products, then the smallest codes)\n"
    "  --flip-flops KIND d, t or jk: the flip-flops of the optimum (default d;\n"
    "                    t and jk imply --optimum; the catalogue is D only)\n"
    "  --reset STATE     the optimum gives STATE (A..H, a state of the table)\n"
    "                    the code 000; implies --optimum\n"
    "  --json            print one JSON object instead of text (with --batch:\n"
    "                    JSON Lines, one object a machine with its \"line\")\n"
    "  --trace           print the diagnostic trace lines only (with --json: add\n"
    "                    them to the object as \"trace\")\n"
    "  --help            print this text\n"
    "\n"
    "Any cell text other than one of the capitals A..H counts as an empty cell.\n"
    "\n"
    "Text output: the status line, then per solution its number, cost figure\n"
    "(the catalogue's), the literal count of its shown equations, the code\n"
    "x1x2x3 of every state and D1..D3; '(rebuilt)' marks an equation that is\n"
    "the exact minimum in place of the catalogue's text. Then, with --optimum,\n"
    "'optimum', its flip-flop kind, literals and products, the codes and its\n"
    "equations (D1..D3, T1..T3, or J1 K1 J2 K2 J3 K3). A refused table gives\n"
    "one line saying why. With --batch every result starts with 'line N', N\n"
    "its line in the file; a line that is not a 16-cell list, or that lacks\n"
    "the --reset state, gives one line saying why, and the run goes on.\n"
    "\n"
    "JSON: status, message, nstates, dccount, line_combos, triples, tried, and\n"
    "solutions, each with number, lines, x, cost, codes, equations, literals\n"
    "and mended (D1..D3: rebuilt or not); with --optimum, \"optimum\" with\n"
    "flip_flops, codes, equations, literals and products (null for a refused\n"
    "table). A batch line that could not be run has status \"error\" and says\n"
    "why in \"error\".\n"
    "\n"
    "Exit status: 0 the search ran (with or without solutions; with --batch:\n"
    "on every line); 1 a table was refused (columns of different sizes, fewer\n"
    "than 6 states, or no state letter at all; with --batch: any line); 2\n"
    "usage, file, read or write error; 3 internal error: the optimum failed\n"
    "its own check, and nothing is printed for it.\n"
    "In the JSON of a refused table dccount is 0, and nstates is the number\n"
    "of states read when there were fewer than 6, else 0.\n";

// Exit 2 with one line on standard error.
struct UsageError {
  std::string message;
};

// A machine that cannot be run as asked: a usage error for one machine, a
// refused line in a batch.
struct MachineError {
  std::string message;
};

// Exit 3: a defect, never a result.
struct InternalError {
  std::string message;
  std::string where = {};  // "line N: " in a batch
};

struct Options {
  bool json = false;
  bool trace = false;
  bool help = false;
  bool optimum = false;
  FlipFlopKind kind = FlipFlopKind::D;
  int32_t reset = 0;
  std::optional<std::string> cells;
  std::optional<std::string> table;
  std::optional<std::string> batch;
  std::optional<std::string> flipFlops;
  std::optional<std::string> resetText;
};

std::string FieldCountError(std::string_view list) {
  const auto fields = std::count(list.begin(), list.end(), ',') + 1;
  return "needs 16 comma-separated fields, got " + std::to_string(fields);
}

// "--name VALUE" or "--name=VALUE"; false when arg is not this option.
bool TakeValue(const std::vector<std::string>& args, size_t& i, std::string_view name,
               std::optional<std::string>& slot) {
  const std::string_view arg = args[i];
  if (!arg.starts_with(name)) return false;
  const std::string_view rest = arg.substr(name.size());
  if (!rest.empty() && rest[0] != '=') return false;
  if (slot) throw UsageError{std::string(name) + " given twice"};
  if (rest.empty()) {
    if (i + 1 >= args.size()) throw UsageError{std::string(name) + " needs a value"};
    slot = args[++i];
  } else {
    slot = std::string(rest.substr(1));
  }
  return true;
}

Options ParseArguments(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--optimum") {
      options.optimum = true;
    } else if (TakeValue(args, i, "--cells", options.cells) ||
               TakeValue(args, i, "--batch", options.batch) ||
               TakeValue(args, i, "--flip-flops", options.flipFlops) ||
               TakeValue(args, i, "--reset", options.resetText)) {
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError{"unknown option '" + Printable(arg) + "'"};
    } else {
      if (options.table) throw UsageError{"more than one table file given"};
      options.table = std::string(arg);
    }
  }
  if (options.help) return options;

  const int sources = (options.cells ? 1 : 0) + (options.table ? 1 : 0) + (options.batch ? 1 : 0);
  if (sources > 1) throw UsageError{"give only one of --cells, a table file or --batch"};
  if (sources == 0) throw UsageError{"no table given (--cells, a file or --batch)"};
  if (options.cells && !ormelo::CellsFromList(*options.cells)) {
    throw UsageError{"--cells " + FieldCountError(*options.cells)};
  }
  if (options.flipFlops) {
    std::string kind = *options.flipFlops;
    std::transform(kind.begin(), kind.end(), kind.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    if (kind == "d") {
      options.kind = FlipFlopKind::D;
    } else if (kind == "t") {
      options.kind = FlipFlopKind::T;
    } else if (kind == "jk") {
      options.kind = FlipFlopKind::JK;
    } else {
      throw UsageError{"--flip-flops takes d, t or jk, got '" + Printable(*options.flipFlops) +
                       "'"};
    }
    if (options.kind != FlipFlopKind::D) options.optimum = true;
  }
  if (options.resetText) {
    options.reset = LetterToState(*options.resetText);
    if (options.reset == 0) {
      throw UsageError{"--reset takes a state letter A..H, got '" +
                       Printable(*options.resetText) + "'"};
    }
    options.optimum = true;
  }
  return options;
}

// One SearchState for every machine of a run: it is about 2 MB, and a batch
// may hold thousands of machines.
class Solver {
 public:
  Solver(const Options& options, OptimumFinder findOptimum)
      : options_(options), findOptimum_(findOptimum), ws_(std::make_unique<SearchState>()) {}

  // The report stays valid until the next call.
  Report Solve(const CellTexts& cells) {
    // The window switches this on when it is first shown, so a Start there
    // always writes the line-combo listing.
    ws_->TempoTrace = true;
    collector_.lines.clear();
    LineSink& sink = options_.trace ? static_cast<LineSink&>(collector_) : nullSink_;
    std::string message;
    const StartOutcome outcome = StartSearch(*ws_, cells, sink, host_, message);
    Report report = ReportSearch(*ws_, outcome, std::move(message));
    if (options_.trace) report.trace = &collector_.lines;
    if (outcome != StartOutcome::Searched) {
      report.optimumAsked = options_.optimum;
      return report;
    }
    if (options_.reset > ws_->nstates) {
      throw MachineError{"reset state " + std::string(StateLetter(options_.reset)) +
                         " is not a state of this table (" + std::to_string(ws_->nstates) +
                         " states)"};
    }
    report.optimumAsked = options_.optimum;
    if (options_.optimum) report.optimum = OptimumOf(*ws_);
    return report;
  }

 private:
  Optimum OptimumOf(const SearchState& ws) const {
    const Machine machine = MachineFromTable(ws.TransitionTable, ws.nstates);
    std::optional<Optimum> optimum;
    try {
      optimum = findOptimum_(machine, {options_.kind, options_.reset});
    } catch (const std::logic_error& error) {
      throw InternalError{PrintableWhole(error.what())};
    }
    if (!optimum) throw InternalError{"no optimum for a table the search accepted"};
    return *std::move(optimum);
  }

  const Options& options_;
  OptimumFinder findOptimum_;
  std::unique_ptr<SearchState> ws_;
  NullSink nullSink_;
  LineCollector collector_;
  SearchHost host_;
};

void WriteReport(std::ostream& out, const Options& options, const Report& report) {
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

// Whole reports only, so that an error later in the run never leaves half
// a result behind.
void Emit(std::ostream& out, const std::string& text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) throw UsageError{"cannot write the output"};
}

bool Searched(const Report& report) {
  return !report.error && report.outcome == StartOutcome::Searched;
}

int RunOne(const Options& options, OptimumFinder findOptimum, std::ostream& out) {
  CellTexts cells;
  try {
    cells = options.cells ? *CellsFromList(*options.cells) : ReadTableFile(*options.table);
  } catch (const InputError& error) {
    throw UsageError{error.what()};
  }
  Solver solver(options, findOptimum);
  Report report;
  try {
    report = solver.Solve(cells);
  } catch (const MachineError& error) {
    throw UsageError{error.message};
  }
  std::ostringstream text;
  WriteReport(text, options, report);
  Emit(out, text.str());
  return Searched(report) ? kExitSearched : kExitRefused;
}

int RunBatch(const Options& options, OptimumFinder findOptimum, std::ostream& out) {
  Solver solver(options, findOptimum);
  bool refused = false;
  try {
    InputFile file(*options.batch);
    BatchReader reader(file);
    BatchLine line;
    std::ostringstream text;
    bool first = true;
    while (reader.Next(line)) {
      Report report;
      try {
        const std::optional<CellTexts> cells = CellsFromList(line.text);
        if (!cells) throw MachineError{FieldCountError(line.text)};
        report = solver.Solve(*cells);
        report.line = line.number;
      } catch (const MachineError& error) {
        report = ReportLineError(line.number, error.message);
        report.optimumAsked = options.optimum;
      } catch (InternalError& error) {
        error.where = "line " + std::to_string(line.number) + ": ";
        throw;
      }
      refused = refused || !Searched(report);
      text.str("");
      if (!options.json && !first) text << '\n';
      first = false;
      WriteReport(text, options, report);
      Emit(out, text.str());
    }
  } catch (const InputError& error) {
    throw UsageError{error.what()};
  }
  return refused ? kExitRefused : kExitSearched;
}

}  // namespace

int RunSolve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             OptimumFinder findOptimum) {
  try {
    const Options options = ParseArguments(args);
    if (options.help) {
      Emit(out, kUsage);
      return kExitSearched;
    }
    return options.batch ? RunBatch(options, findOptimum, out)
                         : RunOne(options, findOptimum, out);
  } catch (const UsageError& error) {
    err << "ormelo-solve: " << error.message << '\n';
  } catch (const InternalError& error) {
    err << "ormelo-solve: " << error.where
        << "internal error: the optimum failed its own check, so it is not printed ("
        << error.message << ")\n";
    return kExitInternal;
  } catch (const std::exception& error) {
    err << "ormelo-solve: " << PrintableWhole(error.what()) << '\n';
  }
  return kExitUsage;
}

}  // namespace ormelo

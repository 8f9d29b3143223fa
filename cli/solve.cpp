#include "cli/solve.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string_view>

#include "io/cells.h"
#include "io/kiss2_reader.h"
#include "io/printable.h"
#include "run/run.h"
#include "search/transition_table.h"

namespace ormelo {
namespace {

constexpr const char* kUsage =
    "usage: ormelo-solve [OPTIONS] (--cells LIST | TABLE | - | --batch FILE)\n"
    "       ormelo-solve [OPTIONS] [--kiss2] (MACHINE.kiss2 | -)\n"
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
    "  MACHINE.kiss2     a machine in KISS2 (also .kiss): .i 1, .o 0 to 16,\n"
    "                    lines 'INPUT CURRENT NEXT OUTPUTS', up to 8 states of\n"
    "                    any names, A..H in the order they first appear\n"
    "  --kiss2           read the file, or standard input, as KISS2\n"
    "  --batch FILE      many machines, one 16-cell list (as for --cells) a\n"
    "                    line; blank lines and '#' lines are skipped; '-'\n"
    "                    reads standard input\n"
    "  --optimum         also print the optimum: the encoding whose exact\n"
    "                    minimum equations have the fewest literals in all\n"
    "                    (ties: fewer products, then the smallest codes)\n"
    "  --flip-flops KIND d, t or jk: the flip-flops of the optimum (default d;\n"
    "                    t and jk imply --optimum; the catalogue is D only)\n"
    "  --reset STATE     the optimum gives STATE (A..H, a state of the table;\n"
    "                    for KISS2 a state name) the code 000; implies\n"
    "                    --optimum. With no name (last, before another\n"
    "                    option, or --reset=) it takes the KISS2 .r state\n"
    "  --export FORMAT   print the machine encoded, as kiss2, blif or verilog,\n"
    "                    instead of the results: the optimum with --optimum,\n"
    "                    else catalogue solution --solution N (default 1)\n"
    "  --solution N      which catalogue solution --export writes (1-based)\n"
    "  --output FILE     write the export to FILE, whole or not at all, and\n"
    "                    print the results as usual; '-', or the file standard\n"
    "                    output or error already is, gets the export through\n"
    "                    that stream; an input file is refused\n"
    "  --json            print one JSON object instead of text (with --batch:\n"
    "                    JSON Lines, one object a machine with its \"line\")\n"
    "  --trace           print the diagnostic trace lines only (with --json: add\n"
    "                    them to the object as \"trace\")\n"
    "  --help            print this text\n"
    "\n"
    "Any cell text other than one of the capitals A..H counts as an empty cell.\n"
    "\n"
    "Text output: the status line, for KISS2 the state names ('states  A =\n"
    "NAME, ...'), then per solution its number, cost figure (the\n"
    "catalogue's), the literal count of its shown equations, the code x1x2x3\n"
    "of every state and D1..D3; '(rebuilt)' marks an equation that is the\n"
    "exact minimum in place of the catalogue's text. Then, with --optimum,\n"
    "'optimum', its flip-flop kind, literals and products, the codes and its\n"
    "equations (D1..D3, T1..T3, or J1 K1 J2 K2 J3 K3, then Z1.. for outputs).\n"
    "States are listed by their KISS2 names when they have them. A refused\n"
    "table gives one line saying why. With --batch every result starts with\n"
    "'line N', N its line in the file; a line that is not a 16-cell list, or\n"
    "that lacks the --reset state, gives one line saying why, and the run\n"
    "goes on.\n"
    "\n"
    "JSON: status, message, nstates, states (KISS2: {\"A\": NAME, ...}),\n"
    "dccount, line_combos, triples, tried, and solutions, each with number,\n"
    "lines, x, cost, codes, equations, literals and mended (D1..D3: rebuilt\n"
    "or not); with --optimum, \"optimum\" with flip_flops, codes, equations,\n"
    "outputs, literals and products (null for a refused table). A batch line\n"
    "that could not be run has status \"error\" and says why in \"error\".\n"
    "\n"
    "Exit status: 0 the search ran (with or without solutions; with --batch:\n"
    "on every line); 1 a table was refused (columns of different sizes, fewer\n"
    "than 6 states, or no state letter at all; with --batch: any line); 2\n"
    "usage, file, read or write error; 3 internal error (a defect, such as an\n"
    "optimum that failed its own check), and nothing is printed for it.\n"
    "In the JSON of a refused table dccount is 0, and nstates is the number\n"
    "of states read when there were fewer than 6, else 0.\n";

// Exit 2 with one line on standard error.
struct UsageError {
  std::string message;
};

struct Options {
  RunOptions run;
  bool help = false;
  std::optional<std::string> flipFlops;
  std::optional<std::string> resetText;
  std::optional<std::string> exportText;
  std::optional<std::string> solutionText;
};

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
  RunOptions& run = options.run;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--json") {
      run.json = true;
    } else if (arg == "--trace") {
      run.trace = true;
    } else if (arg == "--optimum") {
      run.optimum = true;
    } else if (arg == "--kiss2") {
      run.kiss2 = true;
    } else if (arg == "--reset" && (i + 1 >= args.size() || args[i + 1].starts_with("-") ||
                                    IsKiss2FileName(args[i + 1]))) {
      if (run.resetFromFile || options.resetText) throw UsageError{"--reset given twice"};
      run.resetFromFile = true;
    } else if (TakeValue(args, i, "--export", options.exportText) ||
               TakeValue(args, i, "--solution", options.solutionText) ||
               TakeValue(args, i, "--output", run.output) ||
               TakeValue(args, i, "--cells", run.cells) ||
               TakeValue(args, i, "--batch", run.batch) ||
               TakeValue(args, i, "--flip-flops", options.flipFlops) ||
               TakeValue(args, i, "--reset", options.resetText)) {
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError{"unknown option '" + Printable(arg) + "'"};
    } else {
      if (run.table) throw UsageError{"more than one table file given"};
      run.table = std::string(arg);
    }
  }
  if (options.help) return options;

  const int sources = (run.cells ? 1 : 0) + (run.table ? 1 : 0) + (run.batch ? 1 : 0);
  if (sources > 1) throw UsageError{"give only one of --cells, a table file or --batch"};
  if (sources == 0) throw UsageError{"no table given (--cells, a file or --batch)"};
  if (run.cells && !CellsFromList(*run.cells)) {
    throw UsageError{"--cells " + FieldCountError(*run.cells)};
  }
  if (options.flipFlops) {
    std::string kind = *options.flipFlops;
    std::transform(kind.begin(), kind.end(), kind.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    if (kind == "d") {
      run.kind = FlipFlopKind::D;
    } else if (kind == "t") {
      run.kind = FlipFlopKind::T;
    } else if (kind == "jk") {
      run.kind = FlipFlopKind::JK;
    } else {
      throw UsageError{"--flip-flops takes d, t or jk, got '" + Printable(*options.flipFlops) +
                       "'"};
    }
    if (run.kind != FlipFlopKind::D) run.optimum = true;
  }
  if (run.table && IsKiss2FileName(*run.table)) run.kiss2 = true;
  if (run.kiss2 && !run.table) throw UsageError{"--kiss2 reads a file or standard input ('-')"};
  if (run.resetFromFile && options.resetText) throw UsageError{"--reset given twice"};
  if (options.resetText && options.resetText->empty()) {
    options.resetText.reset();
    run.resetFromFile = true;
  }
  if (run.resetFromFile) {
    if (!run.kiss2)
      throw UsageError{"--reset without a state name takes the .r state of a KISS2 machine"};
    run.optimum = true;
  }
  if (options.resetText && run.kiss2) {
    run.resetName = options.resetText;  // looked up once the machine is read
    run.optimum = true;
  } else if (options.resetText) {
    run.reset = LetterToState(*options.resetText) - 1;
    if (run.reset == kNoState) {
      throw UsageError{"--reset takes a state letter A..H, got '" + Printable(*options.resetText) +
                       "'"};
    }
    run.optimum = true;
  }
  if (options.exportText) {
    if (*options.exportText == "kiss2") {
      run.exportFormat = ExportFormat::Kiss2;
    } else if (*options.exportText == "blif") {
      run.exportFormat = ExportFormat::Blif;
    } else if (*options.exportText == "verilog") {
      run.exportFormat = ExportFormat::Verilog;
    } else {
      throw UsageError{"--export takes kiss2, blif or verilog, got '" +
                       Printable(*options.exportText) + "'"};
    }
    if (run.batch) throw UsageError{"--export writes one machine, not a --batch"};
    if (!run.output && (run.json || run.trace)) {
      throw UsageError{
          "--export prints only the export; give --output FILE to have --json or --trace too"};
    }
  }
  if (run.output && !run.exportFormat) throw UsageError{"--output needs --export"};
  if (options.solutionText) {
    if (!run.exportFormat) throw UsageError{"--solution needs --export"};
    if (run.optimum) {
      throw UsageError{
          "--solution chooses a catalogue solution, the optimum options choose the optimum: give "
          "one"};
    }
    const std::string& text = *options.solutionText;
    const bool digits =
        !text.empty() && text.size() <= 6 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    run.solution = digits ? std::stoi(text) : 0;
    if (run.solution < 1) {
      throw UsageError{"--solution takes a solution number from 1, got '" + Printable(text) + "'"};
    }
  }
  return options;
}

int ExitCode(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Usage:
    case ErrorKind::File:
    case ErrorKind::Refused: return kExitUsage;
    case ErrorKind::Internal: return kExitInternal;
  }
  return kExitInternal;
}

}  // namespace

int RunSolve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             OptimumFinder findOptimum) {
  try {
    const Options options = ParseArguments(args);
    if (options.help) {
      out << kUsage;
      out.flush();
      if (!out) throw RunError(ErrorKind::File, "cannot write the output");
      return kExitSearched;
    }
    return Run(options.run, out, err, findOptimum) ? kExitSearched : kExitRefused;
  } catch (const UsageError& error) {
    err << "ormelo-solve: " << error.message << '\n';
  } catch (const RunError& error) {
    if (error.kind() == ErrorKind::Internal) {
      err << "ormelo-solve: " << error.where() << "internal error: " << error.what() << '\n';
    } else {
      err << "ormelo-solve: " << error.where() << error.what() << '\n';
    }
    return ExitCode(error.kind());
  } catch (const std::logic_error& error) {
    err << "ormelo-solve: internal error: " << PrintableWhole(error.what()) << '\n';
    return kExitInternal;
  } catch (const std::exception& error) {
    err << "ormelo-solve: " << PrintableWhole(error.what()) << '\n';
  }
  return kExitUsage;
}

}  // namespace ormelo

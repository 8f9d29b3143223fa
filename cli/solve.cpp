#include "cli/solve.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "io/batch_file.h"
#include "io/export.h"
#include "io/file_identity.h"
#include "io/given_codes.h"
#include "io/input_file.h"
#include "io/json_writer.h"
#include "io/kiss2_reader.h"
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
    "       ormelo-solve [OPTIONS] [--kiss2] (MACHINE.kiss2 | -)\n"
    "       ormelo-solve [OPTIONS] FILE FILE...\n"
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
    "                    any names, A..H in the order they first appear;\n"
    "                    .ilb and .ob name the ports of the exports\n"
    "  --kiss2           read the file, or standard input, as KISS2\n"
    "  --batch FILE      many machines, one 16-cell list (as for --cells) a\n"
    "                    line; blank lines and '#' lines are skipped; '-'\n"
    "                    reads standard input\n"
    "  --optimum         also print the optimum: the encoding whose exact\n"
    "                    minimum equations have the fewest literals in all\n"
    "                    (ties: fewer products, then the smallest codes)\n"
    "  --sort            print the catalogue solutions cheapest first: by\n"
    "                    literals, then products, then the order found; each\n"
    "                    keeps its number\n"
    "  --codes LIST      also cost the encoding given as STATE=BITS items,\n"
    "                    comma-separated (A=000,B=011,... or, for KISS2, the\n"
    "                    state names), every state once with its own 3 bits:\n"
    "                    the block 'given', as for the optimum\n"
    "  --codes file      the same with the KISS2 file's .code lines\n"
    "  --flip-flops KIND d, t or jk: the flip-flops of the optimum and of\n"
    "                    --codes (default d; t and jk imply --optimum unless\n"
    "                    --codes is given; the catalogue is D only)\n"
    "  --reset STATE     the optimum gives STATE (A..H, a state of the table;\n"
    "                    for KISS2 a state name) the code 000; implies\n"
    "                    --optimum. With no name (last, before another\n"
    "                    option, or --reset=) it takes the KISS2 .r state\n"
    "  --export FORMAT   print the machine encoded, as kiss2, blif or verilog,\n"
    "                    instead of the results: the given codes with\n"
    "                    --codes, else the optimum with --optimum, else\n"
    "                    catalogue solution --solution N (default 1)\n"
    "  --solution N      which catalogue solution --export writes (1-based);\n"
    "                    without --export, print that solution alone\n"
    "  --module NAME     the export's module (Verilog) or model (BLIF) name;\n"
    "                    default: the file name without folders and extension\n"
    "  --output FILE     write the export to FILE, whole or not at all, and\n"
    "                    print the results as usual; '-', or the file standard\n"
    "                    output or error already is, gets the export through\n"
    "                    that stream; an input file is refused\n"
    "  --strict          make the warnings errors: exit 2, nothing printed\n"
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
    "catalogue's), literals and products, the code x1x2x3 of every state,\n"
    "D1..D3 and, for a machine with outputs, Z1.. minimised exactly under its\n"
    "codes; '(rebuilt)' marks an equation that is the exact minimum in place\n"
    "of the catalogue's text. Then, with --optimum, 'optimum', its flip-flop\n"
    "kind, literals and products, the codes and its equations (D1..D3,\n"
    "T1..T3, or J1 K1 J2 K2 J3 K3, then Z1.. for outputs); with --codes,\n"
    "before it, the same block titled 'given'. With solutions and the\n"
    "optimum, a last line compares the optimum with the cheapest solution\n"
    "shown: 'optimum: 15 literals, 2 fewer than solution 13' ('as many as'\n"
    "when equal, '2 more than' when the optimum's flip-flops cost more).\n"
    "The literals and products count every equation shown, outputs\n"
    "included, so solutions and the optimum compare directly: each literal\n"
    "written counts one, each product one; the constant 1 is one product of\n"
    "no literal, the constant 0 none.\n"
    "States are listed by their KISS2 names when they have them. A refused\n"
    "table gives one line saying why. With --batch every result starts with\n"
    "'line N', N its line in the file; a line that is not a 16-cell list, or\n"
    "that lacks the --reset state, gives one line saying why, and the run\n"
    "goes on. Several TABLE or MACHINE.kiss2 files give one result each, in\n"
    "order, each as if it were the only one and starting with 'file NAME'\n"
    "(JSON Lines with \"file\"); the first that cannot be run ends the run, and\n"
    "--export takes one file only.\n"
    "\n"
    "JSON: status, message, nstates, states (KISS2: {\"A\": NAME, ...}),\n"
    "dccount, line_combos, triples, tried, and solutions, each with number,\n"
    "lines, x, cost, codes, equations, outputs, literals, products and\n"
    "mended (D1..D3: rebuilt or not); with --optimum, \"optimum\" with\n"
    "flip_flops, codes, equations, outputs, literals and products (null for a\n"
    "refused table); with --codes, \"given\" with the same fields. A batch line\n"
    "that could not be run has status \"error\" and says why in \"error\".\n"
    "\n"
    "Warnings, on standard error as 'FILE:LINE: warning: ...', leave the\n"
    "exit status alone (with --strict they are 'error' and the exit status\n"
    "is 2): a KISS2 state that appears only as a next state, one that cannot\n"
    "be reached from the .r state, and no .s line while the names give more\n"
    "states than the lines describe.\n"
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

// A machine that cannot be run as asked: a usage error for one machine, a
// refused line in a batch.
struct MachineError {
  std::string message;
};

// Exit 3: a defect, never a result. message says what failed.
struct InternalError {
  std::string message;
  std::string where = {};  // "line N: " in a batch
};

struct Options {
  bool json = false;
  bool trace = false;
  bool help = false;
  bool optimum = false;
  bool sort = false;
  bool strict = false;  // warnings are errors
  FlipFlopKind kind = FlipFlopKind::D;
  int32_t reset = 0;
  std::optional<std::string> cells;
  std::optional<std::string> table;
  std::optional<std::string> batch;
  std::optional<std::string> flipFlops;
  std::optional<std::string> resetText;
  bool kiss2 = false;
  bool resetFromFile = false;  // --reset without a name: the KISS2 .r state
  std::optional<ExportFormat> exportFormat;
  std::optional<std::string> exportText;
  std::optional<std::string> solutionText;
  int32_t solution = 1;
  std::optional<std::string> output;
  std::optional<std::string> module;  // the export's module or model name
  std::optional<std::string> codesText;
  std::vector<GivenCode> codes;  // --codes LIST
  bool codesFromFile = false;    // --codes file: the KISS2 .code lines
  bool given() const { return codesText.has_value(); }
  // Every file named, and where in the arguments: with more than one, each
  // is run on its own with the other options.
  std::vector<size_t> fileArgs;
  std::optional<std::string> fileLabel;  // "file NAME" before its result
  bool jsonLines = false;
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
    } else if (arg == "--sort") {
      options.sort = true;
    } else if (arg == "--strict") {
      options.strict = true;
    } else if (arg == "--kiss2") {
      options.kiss2 = true;
    } else if (arg == "--reset" && (i + 1 >= args.size() || args[i + 1].starts_with("-") ||
                                     IsKiss2FileName(args[i + 1]))) {
      if (options.resetFromFile || options.resetText) throw UsageError{"--reset given twice"};
      options.resetFromFile = true;
    } else if (TakeValue(args, i, "--export", options.exportText) ||
               TakeValue(args, i, "--solution", options.solutionText) ||
               TakeValue(args, i, "--output", options.output) ||
               TakeValue(args, i, "--codes", options.codesText) ||
               TakeValue(args, i, "--module", options.module) ||
               TakeValue(args, i, "--cells", options.cells) ||
               TakeValue(args, i, "--batch", options.batch) ||
               TakeValue(args, i, "--flip-flops", options.flipFlops) ||
               TakeValue(args, i, "--reset", options.resetText)) {
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError{"unknown option '" + Printable(arg) + "'"};
    } else {
      if (!options.table) options.table = std::string(arg);
      options.fileArgs.push_back(i);
    }
  }
  if (options.help || options.fileArgs.size() > 1) return options;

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
    // With given codes the kind is theirs too, and the optimum stays unasked.
    if (options.kind != FlipFlopKind::D && !options.given()) options.optimum = true;
  }
  if (options.table && IsKiss2FileName(*options.table)) options.kiss2 = true;
  if (options.codesText && *options.codesText == "file") {
    if (!options.kiss2) throw UsageError{"--codes file takes the .code lines of a KISS2 machine"};
    options.codesFromFile = true;
  } else if (options.codesText) {
    try {
      options.codes = ParseCodeList(*options.codesText);
    } catch (const GivenCodesError& error) {
      throw UsageError{std::string("--codes: ") + error.what()};
    }
  }
  if (options.kiss2 && !options.table) throw UsageError{"--kiss2 reads a file or standard input ('-')"};
  if (options.resetFromFile && options.resetText) throw UsageError{"--reset given twice"};
  if (options.resetText && options.resetText->empty()) {
    options.resetText.reset();
    options.resetFromFile = true;
  }
  if (options.resetFromFile) {
    if (!options.kiss2) throw UsageError{"--reset without a state name takes the .r state of a KISS2 machine"};
    options.optimum = true;
  }
  if (options.resetText && options.kiss2) {
    options.optimum = true;  // the name is looked up once the machine is read
  } else if (options.resetText) {
    options.reset = LetterToState(*options.resetText);
    if (options.reset == 0) {
      throw UsageError{"--reset takes a state letter A..H, got '" +
                       Printable(*options.resetText) + "'"};
    }
    options.optimum = true;
  }
  if (options.exportText) {
    if (*options.exportText == "kiss2") {
      options.exportFormat = ExportFormat::Kiss2;
    } else if (*options.exportText == "blif") {
      options.exportFormat = ExportFormat::Blif;
    } else if (*options.exportText == "verilog") {
      options.exportFormat = ExportFormat::Verilog;
    } else {
      throw UsageError{"--export takes kiss2, blif or verilog, got '" + Printable(*options.exportText) + "'"};
    }
    if (options.batch) throw UsageError{"--export writes one machine, not a --batch"};
    if (!options.output && (options.json || options.trace)) {
      throw UsageError{"--export prints only the export; give --output FILE to have --json or --trace too"};
    }
  }
  if (options.output && !options.exportFormat) throw UsageError{"--output needs --export"};
  if (options.module && !options.exportFormat) throw UsageError{"--module needs --export"};
  if (options.solutionText) {
    if (options.optimum && options.exportFormat) {
      throw UsageError{"--solution chooses a catalogue solution, the optimum options choose the optimum: give one"};
    }
    if (options.given() && options.exportFormat) {
      throw UsageError{
          "--solution chooses a catalogue solution, --codes gives the encoding: give one"};
    }
    const std::string& text = *options.solutionText;
    const bool digits = !text.empty() && text.size() <= 6 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    options.solution = digits ? std::stoi(text) : 0;
    if (options.solution < 1) {
      throw UsageError{"--solution takes a solution number from 1, got '" + Printable(text) + "'"};
    }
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
    std::string message;
    const StartOutcome outcome = StartSearch(*ws_, cells, Begin(), host_, message);
    return Finish(outcome, std::move(message), nullptr);
  }

  // A KISS2 machine keeps its state count, its names and its outputs.
  Report Solve(const Kiss2Machine& machine) {
    std::string message;
    const StartOutcome outcome =
        StartSearchTable(*ws_, machine.table, machine.nstates(), Begin(), host_, message);
    Report report = Finish(outcome, std::move(message), &machine.machine);
    report.stateNames = &machine.stateNames;
    if (outcome == StartOutcome::TooFew) report.nstates = machine.nstates();
    if (outcome == StartOutcome::Searched && options_.given())
      report.given = GivenOf(machine.machine, &machine);
    return report;
  }

 private:
  LineSink& Begin() {
    // The window switches this on when it is first shown, so a Start there
    // always writes the line-combo listing.
    ws_->TempoTrace = true;
    collector_.lines.clear();
    return options_.trace ? static_cast<LineSink&>(collector_) : nullSink_;
  }

  // machine: the one the optimum works on; null for the search's table.
  Report Finish(StartOutcome outcome, std::string message, const Machine* machine) {
    Report report = ReportSearch(*ws_, outcome, std::move(message));
    report.sorted = options_.sort;
    report.givenAsked = options_.given();
    if (options_.solutionText && !options_.exportFormat) report.onlySolution = options_.solution;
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
    if (machine) AddSolutionOutputs(report, *machine);
    if (options_.optimum) {
      report.optimum = OptimumOf(machine ? *machine : MachineFromTable(ws_->TransitionTable, ws_->nstates));
    }
    if (options_.given() && !machine) {
      report.given = GivenOf(MachineFromTable(ws_->TransitionTable, ws_->nstates), nullptr);
    }
    return report;
  }

  // The designer's codes under the machine: from --codes, or from the KISS2
  // file's .code lines.
  Optimum GivenOf(const Machine& machine, const Kiss2Machine* kiss) const {
    constexpr int32_t kBits = 3;
    std::vector<GivenCode> given = options_.codes;
    const std::vector<std::string> noNames;
    const std::vector<std::string>& names = kiss ? kiss->stateNames : noNames;
    std::string source = "--codes";
    if (options_.codesFromFile) {
      source = "--codes file";
      given.clear();
      for (size_t s = 0; s < names.size(); ++s) {
        if (kiss->codes[s].empty()) {
          throw MachineError{source + ": state '" + Printable(names[s]) + "' has no .code line"};
        }
        given.push_back({names[s], kiss->codes[s]});
      }
    }
    std::vector<uint32_t> codes;
    try {
      codes = ResolveCodes(given, names, machine.nstates, kBits);
    } catch (const GivenCodesError& error) {
      throw MachineError{source + ": " + error.what()};
    }
    std::array<uint8_t, kMaxMachineStates> packed{};
    for (size_t s = 0; s < codes.size() && s < packed.size(); ++s)
      packed[s] = static_cast<uint8_t>(codes[s]);
    std::optional<Optimum> costed;
    try {
      costed = CostEncoding(machine, packed, options_.kind);
    } catch (const std::logic_error& error) {
      throw InternalError{"the given codes' equations failed their own check, so they are not printed (" +
                          PrintableWhole(error.what()) + ")"};
    }
    if (!costed) throw InternalError{"the given codes could not be costed"};
    return *std::move(costed);
  }

  static std::string OptimumDefect(const std::string& why) {
    return "the optimum failed its own check, so it is not printed (" + why + ")";
  }

  Optimum OptimumOf(const Machine& machine) const {
    std::optional<Optimum> optimum;
    try {
      optimum = findOptimum_(machine, {options_.kind, options_.reset});
    } catch (const std::logic_error& error) {
      throw InternalError{OptimumDefect(PrintableWhole(error.what()))};
    }
    if (!optimum) throw InternalError{OptimumDefect("no optimum for a table the search accepted")};
    return *std::move(optimum);
  }

  const Options& options_;
  OptimumFinder findOptimum_;
  std::unique_ptr<SearchState> ws_;
  NullSink nullSink_;
  LineCollector collector_;
  SearchHost host_;
};

void WriteReport(std::ostream& out, const Options& options, const Report& given) {
  Report labelled;
  if (options.fileLabel) {
    labelled = given;
    labelled.file = options.fileLabel;
  }
  const Report& report = options.fileLabel ? labelled : given;
  if (options.json) {
    WriteJson(out, report,
              options.batch || options.jsonLines ? JsonLayout::OneLine : JsonLayout::Spread);
  } else if (options.trace && !report.error) {
    if (report.file) out << "file " << PrintableWhole(*report.file) << '\n';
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

// The chosen solution or the optimum, encoded and written out.
std::string ExportOf(const Options& options, const Report& report, const Kiss2Machine* kiss,
                     int32_t reset) {
  const SearchState& ws = *report.ws;
  const Machine machine = kiss ? kiss->machine : MachineFromTable(ws.TransitionTable, ws.nstates);
  std::vector<std::string> names = kiss ? kiss->stateNames : std::vector<std::string>{};
  EncodedMachine encoded;
  if (report.given) {
    encoded = EncodeOptimum(machine, std::move(names), reset, *report.given);
  } else if (options.optimum) {
    encoded = EncodeOptimum(machine, std::move(names), reset, *report.optimum);
  } else {
    if (ws.SolutionCount == 0) {
      throw UsageError{"there is no catalogue solution to export (use --optimum)"};
    }
    if (options.solution > ws.SolutionCount) {
      throw UsageError{"there is no solution " + std::to_string(options.solution) + " to export (the search stored " +
                       std::to_string(ws.SolutionCount) + ")"};
    }
    encoded = EncodeSolution(machine, std::move(names), reset, ws, options.solution - 1);
  }
  if (kiss) {
    encoded.inputNames = kiss->inputNames;
    encoded.outputNames = kiss->outputNames;
  }
  const std::string name = options.module  ? *options.module
                           : options.table ? ModuleNameFromPath(*options.table)
                                           : ModuleNameFromPath("");
  try {
    return Export(*options.exportFormat, encoded, name);
  } catch (const std::logic_error& error) {
    throw InternalError{"the export failed, so it is not written (" + PrintableWhole(error.what()) +
                        ")"};
  }
}

// Likely mistakes in the file: on standard error, and with --strict the end
// of the run.
bool ReportWarnings(const Options& options, const std::vector<std::string>& warnings,
                    std::ostream& err) {
  for (std::string line : warnings) {
    if (options.strict) line.replace(line.find(": warning: "), 11, ": error: ");
    err << line << '\n';
  }
  return options.strict && !warnings.empty();
}

enum class OutputTarget { File, StandardOutput, StandardError };

// "-", and any name of the file already open as standard output or error,
// is written through that stream: replacing the file would cut off what
// the shell appended before and lose what is printed after. A name of an
// input file is refused before anything is written.
OutputTarget TargetOf(const Options& options) {
  const std::string& path = *options.output;
  if (path == "-") return OutputTarget::StandardOutput;
  const std::optional<FileIdentity> target = IdentityOfPath(path);
  if (!target) return OutputTarget::File;
  // A terminal or a pipe may be read and written; only a file is lost.
  std::error_code error;
  if (options.table && std::filesystem::is_regular_file(path, error)) {
    const std::optional<FileIdentity> input =
        *options.table == "-" ? IdentityOfDescriptor(0) : IdentityOfPath(*options.table);
    if (input == target) {
      throw UsageError{"--output '" + PrintableWhole(path) +
                       "' is the input file; give another name"};
    }
  }
  if (IdentityOfDescriptor(1) == target) return OutputTarget::StandardOutput;
  if (IdentityOfDescriptor(2) == target) return OutputTarget::StandardError;
  return OutputTarget::File;
}

int RunOne(const Options& given, OptimumFinder findOptimum, std::ostream& out, std::ostream& err) {
  Options options = given;
  const OutputTarget target = options.output ? TargetOf(options) : OutputTarget::File;
  CellTexts cells;
  std::optional<Kiss2Machine> kiss;
  try {
    if (options.kiss2) {
      kiss = ReadKiss2File(*options.table);
    } else {
      cells = options.cells ? *CellsFromList(*options.cells) : ReadTableFile(*options.table);
    }
  } catch (const InputError& error) {
    throw UsageError{error.what()};
  }
  if (kiss && ReportWarnings(options, kiss->warnings, err)) return kExitUsage;
  // Exports start from the reset state asked for, else from the file's.
  int32_t exportReset = options.reset;
  if (kiss) {
    if (options.resetFromFile) {
      options.reset = kiss->resetState;
      if (!options.reset) throw UsageError{"--reset without a name takes the .r state, and the machine has none"};
    } else if (options.resetText) {
      options.reset = kiss->FindState(*options.resetText);
      if (!options.reset) {
        throw UsageError{"--reset: '" + Printable(*options.resetText) + "' is not a state of the machine"};
      }
    }
    exportReset = options.reset ? options.reset : kiss->resetState;
  }
  Solver solver(options, findOptimum);
  Report report;
  try {
    report = kiss ? solver.Solve(*kiss) : solver.Solve(cells);
  } catch (const MachineError& error) {
    throw UsageError{error.message};
  }
  if (options.solutionText && !options.exportFormat && Searched(report) &&
      options.solution > report.ws->SolutionCount) {
    throw UsageError{"there is no solution " + std::to_string(options.solution) +
                     " (the search stored " + std::to_string(report.ws->SolutionCount) + ")"};
  }
  std::ostringstream text;
  WriteReport(text, options, report);
  if (options.exportFormat && Searched(report)) {
    const std::string exported = ExportOf(options, report, kiss ? &*kiss : nullptr, exportReset);
    if (!options.output) {
      Emit(out, exported);
      return kExitSearched;
    }
    if (target == OutputTarget::StandardOutput) {
      Emit(out, exported);
    } else if (target == OutputTarget::StandardError) {
      Emit(err, exported);
    } else {
      WriteWholeFile(*options.output, exported);
    }
  }
  Emit(out, text.str());
  return Searched(report) ? kExitSearched : kExitRefused;
}

// Several files: one result each, in order, as if each were the only one;
// the first that cannot be run ends the run.
int RunFiles(const std::vector<std::string>& args, const Options& all, OptimumFinder findOptimum,
             std::ostream& out, std::ostream& err) {
  if (all.cells || all.batch) throw UsageError{"give only one of --cells, table files or --batch"};
  if (all.exportText || all.output) throw UsageError{"--export writes one machine: give one file"};
  int status = kExitSearched;
  for (size_t f = 0; f < all.fileArgs.size(); ++f) {
    std::vector<std::string> one;
    for (size_t i = 0; i < args.size(); ++i) {
      const bool otherFile =
          std::find(all.fileArgs.begin(), all.fileArgs.end(), i) != all.fileArgs.end() &&
          i != all.fileArgs[f];
      if (!otherFile) one.push_back(args[i]);
    }
    Options options = ParseArguments(one);
    options.fileLabel = args[all.fileArgs[f]];
    options.jsonLines = true;
    if (f > 0 && !options.json) Emit(out, "\n");
    const int ran = RunOne(options, findOptimum, out, err);
    if (ran == kExitUsage) return ran;
    status = std::max(status, ran);
  }
  return status;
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
        report.givenAsked = options.given();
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
    if (options.fileArgs.size() > 1) return RunFiles(args, options, findOptimum, out, err);
    return options.batch ? RunBatch(options, findOptimum, out)
                         : RunOne(options, findOptimum, out, err);
  } catch (const UsageError& error) {
    err << "ormelo-solve: " << error.message << '\n';
  } catch (const InternalError& error) {
    err << "ormelo-solve: " << error.where << "internal error: " << error.message << '\n';
    return kExitInternal;
  } catch (const std::logic_error& error) {
    err << "ormelo-solve: internal error: " << PrintableWhole(error.what()) << '\n';
    return kExitInternal;
  } catch (const std::exception& error) {
    err << "ormelo-solve: " << PrintableWhole(error.what()) << '\n';
  }
  return kExitUsage;
}

}  // namespace ormelo

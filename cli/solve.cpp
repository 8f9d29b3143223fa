/*
 * Turns the arguments of ormelo-solve into runs of the search, and whatever comes of them into an
 * exit status. Solve has the arguments parsed, adds the caller's stop flag, progress callbacks and
 * state minimiser, then hands the options to Run, or to RunFiles when several files are named,
 * which parses and runs once per file. Parsing has two stages: a loop collects flags and raw
 * texts, then ordered checks convert them, since some options change what others mean. Errors
 * travel as exceptions up to Solve, which prints one line on the error stream and picks the
 * status. The stop flag is read again after the runs, so an interrupted run reports that even when
 * a table was refused.
 */
#include "cli/solve.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "io/cells.h"
#include "io/given_codes.h"
#include "io/input_file.h"
#include "io/kiss2_reader.h"
#include "io/printable.h"
#include "run/run.h"
#include "search/transition_table.h"

namespace ormelo {
namespace {

// Written to the output stream as it stands for --help. The limits and defaults in it are typed by
// hand, so a change to a range or a rule in ParseArguments, such as kMachineMaxBits for --bits,
// needs the matching change here.
constexpr const char* kUsage =
    "usage: ormelo-solve [OPTIONS] (--cells LIST | TABLE | - | --batch FILE)\n"
    "       ormelo-solve [OPTIONS] [--kiss2] (MACHINE.kiss2 | -)\n"
    "       ormelo-solve [OPTIONS] FILE FILE...\n"
    "\n"
    "Searches 3-bit state encodings (x1 x2 x3) of a machine with one input u\n"
    "and 6 to 8 states A..H, and prints the stored solutions. Any other KISS2\n"
    "machine goes to the optimum alone.\n"
    "\n"
    "  --cells LIST      the 16 cell texts, comma-separated: the next state for\n"
    "                    input 0 of A..H, then for input 1 of A..H; an empty\n"
    "                    field is an empty cell\n"
    "  TABLE             a file of lines 'STATE NEXT0 NEXT1', e.g. 'A E C';\n"
    "                    '-' is an empty cell, '#' starts a comment; '-' as the\n"
    "                    file name reads standard input\n"
    "  MACHINE.kiss2     a machine in KISS2 (also .kiss): .i 1 to 32, .o 0 to\n"
    "                    64, lines 'INPUT CURRENT NEXT OUTPUTS' ('*' as the\n"
    "                    current state: every state), 1 to 256 states of any\n"
    "                    names; with one input and 6 to 8 states they are\n"
    "                    also A..H in the order they first appear; .ilb and\n"
    "                    .ob name the ports of the exports\n"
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
    "                    state names), every state once with its own bits (3\n"
    "                    beside the catalogue, else --bits or their width):\n"
    "                    the block 'given', as for the optimum\n"
    "  --codes file      the same with the KISS2 file's .code lines\n"
    "  --codes FILE      the same with the codes of FILE, a file that exists:\n"
    "                    its '.code STATE BITS' lines, as NOVA writes them,\n"
    "                    or else its 'STATE BITS' lines\n"
    "  --flip-flops KIND d, t or jk: the flip-flops of the optimum and of\n"
    "                    --codes (default d; t and jk imply --optimum unless\n"
    "                    --codes is given; the catalogue is D only)\n"
    "  --bits K          code bits of the optimum, 1 to 8 (default: as few as\n"
    "                    hold the states); implies --optimum\n"
    "  --cost FIGURE     what the optimum minimises: literals (default) or\n"
    "                    pla-terms, the rows of one shared cover of every\n"
    "                    function; pla-terms implies --optimum\n"
    "  --effort N        the work the optimum's search may do (default 8000):\n"
    "                    the same result on every run and any -j\n"
    "  --time-limit S    also stop the optimum's search after S seconds (default:\n"
    "                    none) and give the best found, which may then differ\n"
    "                    from run to run; so do Ctrl-C (exit 130) and SIGTERM\n"
    "                    (exit 143)\n"
    "  -j N              threads of the optimum's search (default: all cores)\n"
    "  --reset STATE     the optimum gives STATE (A..H, a state of the table;\n"
    "                    for KISS2 a state name) the code 000; implies\n"
    "                    --optimum. With no name (last, before another\n"
    "                    option, or --reset=) it takes the KISS2 .r state\n"
    "  --minimise-states before the optimum, merge states: find a machine of\n"
    "                    the fewest states that gives every output the given\n"
    "                    one specifies on every input sequence from its start\n"
    "                    (the --reset state, else the KISS2 .r state, else the\n"
    "                    first state), exactly within a fixed amount of work\n"
    "                    (--effort scales it; the time limit and Ctrl-C can\n"
    "                    cut it short; the same answer on any -j); encode it,\n"
    "                    or the given machine where that costs less, and say\n"
    "                    which was kept; the exports and --codes take the\n"
    "                    machine kept (a merged state is named 'a+b'); implies\n"
    "                    --optimum\n"
    "  --export FORMAT   print the machine encoded, as kiss2, blif, verilog or\n"
    "                    dot (Graphviz: the states with their codes),\n"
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
    "A machine the catalogue does not take (not one input, 6 to 8 states and\n"
    "3 bits) gives 'catalogue: needs one input and 6 to 8 states', then the\n"
    "optimum with its PLA terms, 'exact' or 'heuristic' minimisation, and\n"
    "'proven optimal' or 'best found, not proven: lower bound N' (then\n"
    "' (stopped by the time limit)' or ' (interrupted)' when one cut it). Its\n"
    "equations are over u (u1..uk for several inputs) and x1..xK.\n"
    "With --minimise-states the status line is 'catalogue: not run with\n"
    "--minimise-states', then 'states  N before, M after minimisation,\n"
    "proven minimum' (or 'best found, lower bound L'), and a line saying\n"
    "which machine was kept and why; the blocks are the kept machine's.\n"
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
    "flip_flops, codes, equations, outputs, literals, products, pla_terms,\n"
    "figure, proven, lower_bound (null when there is none), stopped_by (null,\n"
    "\"effort\", \"time-limit\" or \"interrupt\"),\n"
    "exact_minimisation, cubes (each equation as PLA cubes over\n"
    "\"variables\") and pla (the shared cover: \"functions\" and \"rows\" of\n"
    "input and output parts); null for a refused table; with --codes,\n"
    "\"given\" with the same fields. Codes are keyed by the KISS2 state\n"
    "names. A machine the catalogue does not take has \"catalogue\": null in\n"
    "place of the catalogue's fields. With --minimise-states,\n"
    "\"state_minimisation\": states_before, states_after, proven,\n"
    "lower_bound, cut (the time limit or Ctrl-C ended the search),\n"
    "state_classes (each given state's merged state, null for one the\n"
    "start cannot reach), kept (\"minimised\" or \"given\") and why. A batch line\n"
    "that could not be run has status \"error\" and says why in \"error\".\n"
    "\n"
    "Warnings, on standard error as 'FILE:LINE: warning: ...', leave the\n"
    "exit status alone (with --strict they say 'error', nothing else is\n"
    "printed, and the exit status is 2): a KISS2 state that appears only as\n"
    "a next state, one that cannot be reached from the .r state, and no .s\n"
    "line while the names give more states than the lines describe.\n"
    "\n"
    "Exit status: 0 the search ran (with or without solutions; with --batch:\n"
    "on every line); 130 stopped by Ctrl-C, the best so far printed; 1 a\n"
    "table was refused (columns of different sizes, a typed table of fewer\n"
    "than 6 states, no state letter at all, a machine without states; with\n"
    "--batch: any line); 2 usage, file, read or write error, or --bits too\n"
    "few for the states; 3 internal error (a defect, such as an optimum that\n"
    "failed its own check), and nothing is printed for it.\n"
    "In the JSON of a refused table dccount is 0, and nstates is the number\n"
    "of states read when there were fewer than 6, else 0.\n";

// Exit 2 with one line on standard error.
struct UsageError {
  // Holds neither the program name nor a line end; the handler in Solve adds both.
  std::string message;
};

// The settings for Run, beside the raw text of the options whose check has to wait until every
// argument has been read. An optional that is set also records that its option was given, which is
// how TakeValue notices a repeat, even when the value is empty.
struct Options {
  // Plain flags are written here during the loop of ParseArguments; the converted values follow in
  // its checks. Solve and RunFiles add the stop flag and callbacks after parsing.
  RunOptions run;
  bool help = false;
  std::optional<std::string> flipFlops;
  // Either a letter or a KISS2 state name. Which one is known only once run.kiss2 is settled,
  // because the file name may come after --reset.
  std::optional<std::string> resetText;
  std::optional<std::string> exportText;
  std::optional<std::string> solutionText;
  std::optional<std::string> bitsText;
  // Shared by -jN, -j N and --jobs N, so that giving two different spellings also counts as giving
  // the option twice.
  std::optional<std::string> jobsText;
  std::optional<std::string> timeLimitText;
  std::optional<std::string> effortText;
  std::optional<std::string> costText;
  // One of three things, tried in this order: the word "file", the path of an existing file, or a
  // list of STATE=BITS items.
  std::optional<std::string> codesText;
  // Every file named, and where in the arguments: with more than one, each
  // is run on its own with the other options.
  std::vector<size_t> fileArgs;
};

// A whole number from 1 to most, or nullopt.
std::optional<int32_t> Count(const std::string& text, int32_t most) {
  // The limit of six digits comes before the conversion, so the largest number std::stoi sees is
  // 999999 and it cannot overflow. A sign, a space or a letter fails the digit test; leading zeros
  // pass, so "007" gives 7.
  if (text.empty() || text.size() > 6 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int32_t value = std::stoi(text);
  if (value < 1 || value > most) return std::nullopt;
  return value;
}

// Seconds as digits with at most one point: "60", "0.5".
std::optional<double> Seconds(const std::string& text) {
  // The points are counted because the character test alone would let "1.2.3" through. A point
  // alone has no digit to convert and is refused by name, while "5." and ".5" are accepted as 5
  // and 0.5. Twelve characters at most keep the number well within the range of a double, so
  // std::stod does not throw.
  const auto points = std::count(text.begin(), text.end(), '.');
  if (text.empty() || text.size() > 12 || points > 1 || text == "." ||
      !std::all_of(text.begin(), text.end(),
                   [](char c) { return c == '.' || (c >= '0' && c <= '9'); })) {
    return std::nullopt;
  }
  const double value = std::stod(text);
  // Refuses "0" and "0.0", which pass the character test.
  if (!(value > 0)) return std::nullopt;
  return value;
}

// "--name VALUE" or "--name=VALUE"; false when arg is not this option.
bool TakeValue(const std::vector<std::string>& args, size_t& i, std::string_view name,
               std::optional<std::string>& slot) {
  // Matches the name as a prefix and then looks at what follows it. For "--bits", the argument
  // "--bits=4" leaves "=4" and matches, "--bits" leaves nothing and matches, and "--bits4" leaves
  // "4" and is not this option, so the caller goes on to the next name.
  const std::string_view arg = args[i];
  if (!arg.starts_with(name)) return false;
  const std::string_view rest = arg.substr(name.size());
  if (!rest.empty() && rest[0] != '=') return false;
  // Tested before the value is looked for, so a repeated option at the end of the line is reported
  // as a repeat and not as lacking a value.
  if (slot) throw UsageError{std::string(name) + " given twice"};
  if (rest.empty()) {
    if (i + 1 >= args.size()) throw UsageError{std::string(name) + " needs a value"};
    // Takes the next argument whatever it looks like, so "--output -" works and "--cells --json"
    // makes "--json" the value. Moving i on keeps the caller's loop from reading the value again
    // as an option or a file.
    slot = args[++i];
  } else {
    // "--name=" stores an empty string, which still counts as given. For --reset, ParseArguments
    // turns that into the form without a state name.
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
    } else if (arg == "--sort") {
      run.sort = true;
    } else if (arg == "--strict") {
      run.strict = true;
    } else if (arg == "--kiss2") {
      run.kiss2 = true;
    } else if (arg == "--minimise-states") {
      run.minimiseStates = true;
      run.optimum = true;
    } else if (arg == "--reset" && (i + 1 >= args.size() || args[i + 1].starts_with("-") ||
                                    IsKiss2FileName(args[i + 1]))) {
      // The form without a state name: --reset is last, or the next argument starts with '-' or is
      // a KISS2 file name, so in "--reset m.kiss2" the file stays the input. This branch has to
      // come before the TakeValue chain, which would swallow that argument as the value. A state
      // name that starts with '-' can still be given as --reset=NAME.
      if (run.resetFromFile || options.resetText) throw UsageError{"--reset given twice"};
      run.resetFromFile = true;
    } else if (arg.starts_with("-j") && !arg.starts_with("-j=") && arg.size() > 2) {
      // -jN, as make takes it.
      if (options.jobsText) throw UsageError{"-j given twice"};
      // Keeps whatever follows "-j", so "-j4" stores "4" and "-jx" stores "x", which Count refuses
      // later. "-j" alone and "-j=4" are left to TakeValue.
      options.jobsText = std::string(arg.substr(2));
    } else if (TakeValue(args, i, "-j", options.jobsText) ||
               TakeValue(args, i, "--jobs", options.jobsText) ||
               TakeValue(args, i, "--bits", options.bitsText) ||
               TakeValue(args, i, "--time-limit", options.timeLimitText) ||
               TakeValue(args, i, "--effort", options.effortText) ||
               TakeValue(args, i, "--cost", options.costText) ||
               TakeValue(args, i, "--export", options.exportText) ||
               TakeValue(args, i, "--solution", options.solutionText) ||
               TakeValue(args, i, "--output", run.output) ||
               TakeValue(args, i, "--codes", options.codesText) ||
               TakeValue(args, i, "--module", run.module) ||
               TakeValue(args, i, "--cells", run.cells) ||
               TakeValue(args, i, "--batch", run.batch) ||
               TakeValue(args, i, "--flip-flops", options.flipFlops) ||
               TakeValue(args, i, "--reset", options.resetText)) {
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not get here, because the test asks for more than one character; it goes
      // on to be taken as a file name, standard input.
      throw UsageError{"unknown option '" + Printable(arg) + "'"};
    } else {
      // run.table keeps the first file, while fileArgs keeps the position of every one. Positions
      // let RunFiles tell two mentions of the same name apart.
      if (!run.table) run.table = std::string(arg);
      options.fileArgs.push_back(i);
    }
  }
  // Help needs no input, so it returns before the checks that would ask for one; an unknown or
  // repeated option has already thrown in the loop. With several files the options come back
  // unchecked as well: RunFiles parses again for each file, as the checks depend on the name of
  // the one file in use.
  if (options.help || options.fileArgs.size() > 1) return options;

  // "-" counts as a table here, since it was stored in run.table.
  const int sources = (run.cells ? 1 : 0) + (run.table ? 1 : 0) + (run.batch ? 1 : 0);
  if (sources > 1) throw UsageError{"give only one of --cells, a table file or --batch"};
  if (sources == 0) throw UsageError{"no table given (--cells, a file or --batch)"};
  if (run.cells && !CellsFromList(*run.cells)) {
    throw UsageError{"--cells " + FieldCountError(*run.cells)};
  }
  if (options.flipFlops) {
    // Lowers only A..Z, where the small letter lies 32 above the capital in ASCII, so "JK" is read
    // as "jk". The error below quotes the text as it was typed.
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
    // With given codes the kind is theirs too, and the optimum stays unasked.
    if (run.kind != FlipFlopKind::D && !options.codesText) run.optimum = true;
  }
  if (options.bitsText) {
    // An empty result covers text that is not a number as well as one out of range, so "0", "x"
    // and a number above kMachineMaxBits all end in the same message.
    const std::optional<int32_t> bits = Count(*options.bitsText, kMachineMaxBits);
    if (!bits) {
      throw UsageError{"--bits takes 1 to " + std::to_string(kMachineMaxBits) + ", got '" +
                       Printable(*options.bitsText) + "'"};
    }
    run.bits = *bits;
    // Set so that the later check on --solution sees that the optimum was asked for, even without
    // --optimum on the command line.
    run.optimum = true;
  }
  if (options.jobsText) {
    const std::optional<int32_t> jobs = Count(*options.jobsText, 4096);
    if (!jobs)
      throw UsageError{"-j takes a thread count from 1, got '" + Printable(*options.jobsText) +
                       "'"};
    run.threads = *jobs;
  }
  if (options.timeLimitText) {
    const std::optional<double> seconds = Seconds(*options.timeLimitText);
    // The empty case must be tested first, as the second test reads the value. One million seconds
    // is the largest limit accepted.
    if (!seconds || *seconds > 1e6) {
      throw UsageError{"--time-limit takes seconds above 0, got '" +
                       Printable(*options.timeLimitText) + "'"};
    }
    run.timeLimitSeconds = *seconds;
  }
  if (options.effortText) {
    // Nine digits at most keep the value to 999999999. Zero stands for text that is not a number,
    // so "abc", "" and "0" all fail the one test below. The test for empty text is needed because
    // std::all_of is true for an empty range.
    const std::string& text = *options.effortText;
    const bool digits =
        !text.empty() && text.size() <= 9 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    run.effort = digits ? std::stoll(text) : 0;
    if (run.effort < 1)
      throw UsageError{"--effort takes a whole number from 1, got '" + Printable(text) + "'"};
  }
  if (options.costText) {
    if (*options.costText == "literals") {
      run.figure = CostFigure::Literals;
    } else if (*options.costText == "pla-terms") {
      run.figure = CostFigure::PlaTerms;
      // The other figure, literals, leaves the optimum as it was: naming the default does not ask
      // for the optimum.
      run.optimum = true;
    } else {
      throw UsageError{"--cost takes literals or pla-terms, got '" + Printable(*options.costText) +
                       "'"};
    }
  }
  // From here on run.kiss2 means that the input is KISS2, whether by option or by file name. The
  // checks on --codes and --reset below read it, so this has to stay above them.
  if (run.table && IsKiss2FileName(*run.table)) run.kiss2 = true;
  // The word "file" wins over a file of that name, which can still be reached as "./file". An
  // existing regular file wins over a list, so a text is parsed as STATE=BITS items only when no
  // such file exists.
  if (options.codesText && *options.codesText == "file") {
    if (!run.kiss2) throw UsageError{"--codes file takes the .code lines of a KISS2 machine"};
    run.codesFromFile = true;
  } else if (options.codesText && std::filesystem::is_regular_file(*options.codesText)) {
    try {
      run.codes = ReadCodeFile(*options.codesText);
    } catch (const InputError& error) {
      // Changes the reader's exception into the kind that Solve reports with its own message and
      // the status for file errors.
      throw RunError(ErrorKind::File, error.what());
    }
  } else if (options.codesText) {
    try {
      run.codes = ParseCodeList(*options.codesText);
    } catch (const GivenCodesError& error) {
      throw UsageError{std::string("--codes: ") + error.what()};
    }
  }
  // Refuses --kiss2 beside --cells or --batch; those satisfy the count of sources above but leave
  // run.table empty.
  if (run.kiss2 && !run.table) throw UsageError{"--kiss2 reads a file or standard input ('-')"};
  if (run.minimiseStates && run.batch)
    throw UsageError{"--minimise-states takes one machine, not a --batch"};
  // Only the .code lines of the machine file are refused here. Codes from a list or from a
  // separate file pass this check.
  if (run.minimiseStates && run.codesFromFile) {
    throw UsageError{
        "--codes file names the given states, and --minimise-states merges them: give one"};
  }
  // The loop finds a --reset without a name that follows one with a name. The opposite order shows
  // only here, because TakeValue looks at resetText alone.
  if (run.resetFromFile && options.resetText) throw UsageError{"--reset given twice"};
  // "--reset=" means the same as --reset without a name. Clearing the text keeps the branches
  // below from looking up an empty state name.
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
    // The number from LetterToState is lowered by one before it is stored, so it is this lowered
    // value that is compared with kNoState.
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
    } else if (*options.exportText == "dot") {
      run.exportFormat = ExportFormat::Dot;
    } else {
      throw UsageError{"--export takes kiss2, blif, verilog or dot, got '" +
                       Printable(*options.exportText) + "'"};
    }
    if (run.batch) throw UsageError{"--export writes one machine, not a --batch"};
    // Without --output the export takes the place of the results, so there would be nowhere to
    // print the JSON or the trace.
    if (!run.output && (run.json || run.trace)) {
      throw UsageError{
          "--export prints only the export; give --output FILE to have --json or --trace too"};
    }
  }
  // Both tests read exportFormat, which is set just above, so they cannot move before the block
  // that handles --export.
  if (run.output && !run.exportFormat) throw UsageError{"--output needs --export"};
  if (run.module && !run.exportFormat) throw UsageError{"--module needs --export"};
  if (options.solutionText) {
    // Comes last because every option that implies the optimum has set run.optimum by now: "--bits
    // 3 --export blif --solution 2" is refused although --optimum was never typed. Without
    // --export neither clash arises, and a solution number may stand beside --codes or the
    // optimum.
    if (run.given() && run.exportFormat) {
      throw UsageError{
          "--solution chooses a catalogue solution, --codes gives the encoding: give one"};
    }
    if (run.optimum && run.exportFormat) {
      throw UsageError{
          "--solution chooses a catalogue solution, the optimum options choose the optimum: give "
          "one"};
    }
    const std::string& text = *options.solutionText;
    const bool digits =
        !text.empty() && text.size() <= 6 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // As with --effort, zero stands for text that is not a number, and six digits at most keep
    // std::stoi from overflowing.
    run.solution = digits ? std::stoi(text) : 0;
    run.solutionGiven = true;
    if (run.solution < 1) {
      throw UsageError{"--solution takes a solution number from 1, got '" + Printable(text) + "'"};
    }
    // Without an export the number narrows the printed results to one solution; with an export it
    // only chooses what is written.
    if (!run.exportFormat) run.onlySolution = run.solution;
  }
  return options;
}

// Several files: one result each, in order, as if each were the only one;
// the first that cannot be run ends the run.
int RunFiles(const std::vector<std::string>& args, const Options& all, std::ostream& out,
             std::ostream& err, OptimumFinder findOptimum, const std::atomic<bool>* stop) {
  // ParseArguments returned before its own checks when it saw several files, so these clashes are
  // tested here, before any result is printed.
  if (all.run.cells || all.run.batch) {
    throw UsageError{"give only one of --cells, table files or --batch"};
  }
  if (all.exportText || all.run.output) {
    throw UsageError{"--export writes one machine: give one file"};
  }
  // Stays true only while every run so far has returned true; one refused table makes the final
  // status kExitRefused, yet the remaining files are still run.
  bool searched = true;
  for (size_t f = 0; f < all.fileArgs.size(); ++f) {
    // Rebuilds the command line as if file f were the only one. With the arguments "--json a.kiss2
    // b.kiss2" the files stand at 1 and 2, so the second round keeps "--json b.kiss2". The options
    // keep their order.
    std::vector<std::string> one;
    for (size_t i = 0; i < args.size(); ++i) {
      const bool file =
          std::find(all.fileArgs.begin(), all.fileArgs.end(), i) != all.fileArgs.end();
      if (!file || i == all.fileArgs[f]) one.push_back(args[i]);
    }
    // Read before each file, so a stop during one run keeps the next from starting.
    if (stop && stop->load()) return kExitInterrupted;
    // May throw, for example when an option does not suit this file. The exception goes up to
    // Solve and ends the whole run, while the results already printed stay.
    Options options = ParseArguments(one);
    // The new options know nothing of what Solve set after its own parse, so the stop flag, the
    // callbacks and the minimiser are copied one by one. Anything more that Solve comes to set
    // there needs a line here too, or runs with several files will lack it.
    options.run.stop = all.run.stop;
    options.run.progress = all.run.progress;
    options.run.progressEnd = all.run.progressEnd;
    options.run.stateProgress = all.run.stateProgress;
    options.run.minimiser = all.run.minimiser;
    options.run.fileLabel = args[all.fileArgs[f]];
    options.run.jsonLines = true;
    // A blank line separates text results. JSON results get none, as each object has a line of its
    // own.
    if (f > 0 && !options.run.json) {
      out << '\n';
      out.flush();
    }
    // Run stands to the left of && so that it is called even when an earlier file was refused.
    // With the operands swapped, the first refusal would skip every later file without a word.
    searched = Run(options.run, out, err, findOptimum) && searched;
  }
  // Catches a stop during the last file, which the test at the top of the loop no longer sees. It
  // goes before the refused status.
  if (stop && stop->load()) return kExitInterrupted;
  return searched ? kExitSearched : kExitRefused;
}

// A Refused error that arrives as an exception gives kExitUsage; kExitRefused comes only from a
// Run that returns false. The switch has no default, so compilers can warn when a new kind is not
// handled, and a value outside the enumeration counts as internal.
int ExitCode(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Usage:
    case ErrorKind::File:
    case ErrorKind::Refused: return kExitUsage;
    case ErrorKind::Internal: return kExitInternal;
  }
  return kExitInternal;
}

// One line on a terminal, rewritten in place while the search runs.
class ProgressLine {
 public:
  explicit ProgressLine(std::ostream& err) : err_(err) {}
  // A copy would keep its own idea of what is on the terminal, and its destructor would blank the
  // line a second time.
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  // Also runs when an exception leaves the try block in Solve. The line is therefore blanked
  // before the handler prints, and the error message does not land on top of it.
  ~ProgressLine() { Clear(); }

  // With 12.3 seconds, a best of 17, a lower bound of 9 and a closed share of 0.25 this shows
  // "ormelo-solve: 12 s, best 17, lower bound 9, 25.0% closed". The share is a fraction, hence the
  // factor of 100. A bound of zero says nothing, so that part is left out.
  void Show(const EncodingProgress& p) {
    char line[160];
    std::snprintf(line, sizeof line, "ormelo-solve: %.0f s, best %d", p.seconds,
                  static_cast<int>(p.best.literals));
    std::string text(line);
    if (p.lowerBound.literals > 0) {
      std::snprintf(line, sizeof line, ", lower bound %d, %.1f%% closed",
                    static_cast<int>(p.lowerBound.literals), 100.0 * p.closedShare);
      text += line;
    }
    Write(std::move(text));
  }
  void Show(const StateMinimisationProgress& p) {
    char line[160];
    std::snprintf(line, sizeof line, "ormelo-solve: %.0f s, minimising states: %d, at least %d",
                  p.seconds, static_cast<int>(p.best), static_cast<int>(p.lowerBound));
    Write(line);
  }
  // Overwrites the text with spaces and returns to the first column, so whatever is printed next
  // starts on an empty line. Does nothing when no text is showing, so it may be called repeatedly,
  // as by progressEnd and then by the destructor.
  void Clear() {
    if (shown_ == 0) return;
    err_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
    shown_ = 0;
  }

 private:
  void Write(std::string text) {
    // The width is taken before the padding. If 40 characters are showing and the new text has 30,
    // it is padded to 40 so that the last 10 are wiped, and 30 is recorded, because the rest of
    // the line is blank by then. Without the padding the tail of a longer line would stay visible.
    const size_t width = text.size();
    text.resize(std::max(width, shown_), ' ');
    err_ << '\r' << text << std::flush;
    shown_ = width;
  }

  // Held by reference, so the stream has to outlive this object.
  std::ostream& err_;
  // Length of the text now on the line, without padding; zero means nothing to erase. No lock
  // guards it, so calls must not overlap.
  size_t shown_ = 0;
};

// Everything that can throw sits inside the try block, so each failure caught here becomes one
// line on err and a status. The handlers for UsageError and for other standard exceptions fall
// through to the return at the end; the remaining two return their own status.
int Solve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
          OptimumFinder findOptimum, const SolveEnvironment& environment) {
  try {
    Options options = ParseArguments(args);
    options.run.stop = environment.stop;
    // The callbacks below hold a reference to this object. It lives in the try block, which also
    // contains the calls to Run and RunFiles, so it outlasts every use of them.
    ProgressLine progress(err);
    // When the error stream is not a terminal the callbacks stay unset, which keeps carriage
    // returns and progress text out of logs and pipes.
    if (environment.errIsTerminal) {
      options.run.progress = [&progress](const EncodingProgress& p) { progress.Show(p); };
      options.run.progressEnd = [&progress] { progress.Clear(); };
      options.run.stateProgress = [&progress](const StateMinimisationProgress& p) {
        progress.Show(p);
      };
    }
    options.run.minimiser = environment.minimiseStates;
    // Comes before the test for several files, so --help wins over any files named.
    if (options.help) {
      out << kUsage;
      // Buffered output may fail only when it is flushed, so the stream is tested after that. A
      // full disk then ends in an error status and not in success.
      out.flush();
      if (!out) throw RunError(ErrorKind::File, "cannot write the output");
      return kExitSearched;
    }
    if (options.fileArgs.size() > 1) {
      return RunFiles(args, options, out, err, findOptimum, environment.stop);
    }
    const bool searched = Run(options.run, out, err, findOptimum);
    // The flag is read after Run has returned and before its result is used, so an interrupted run
    // reports kExitInterrupted even if the table was refused.
    if (environment.stop && environment.stop->load()) return kExitInterrupted;
    return searched ? kExitSearched : kExitRefused;
  } catch (const UsageError& error) {
    err << "ormelo-solve: " << error.message << '\n';
  } catch (const RunError& error) {
    // Internal errors are labelled as such, to set a defect in the program apart from a bad file
    // or option. Both forms put where() ahead of the message.
    if (error.kind() == ErrorKind::Internal) {
      err << "ormelo-solve: " << error.where() << "internal error: " << error.what() << '\n';
    } else {
      err << "ormelo-solve: " << error.where() << error.what() << '\n';
    }
    return ExitCode(error.kind());
  } catch (const std::logic_error& error) {
    // This handler must stand before the one for std::exception, its base class, which would
    // otherwise catch these and report a usage status. Exceptions such as std::out_of_range and
    // std::invalid_argument belong here too, so one that escapes a conversion counts as a defect.
    err << "ormelo-solve: internal error: " << PrintableWhole(error.what()) << '\n';
    return kExitInternal;
  } catch (const std::exception& error) {
    err << "ormelo-solve: " << PrintableWhole(error.what()) << '\n';
  }
  // Reached after a UsageError or another standard exception, a file system error for instance;
  // both give status 2, as the usage text promises.
  return kExitUsage;
}

}  // namespace

// The one function here visible outside this file. The streams and the optimum search are passed
// in, so a caller can run the whole command line on its own streams and with a search of its
// choice.
int RunSolve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             OptimumFinder findOptimum, const SolveEnvironment& environment) {
  return Solve(args, out, err, findOptimum, environment);
}

}  // namespace ormelo

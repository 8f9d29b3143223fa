// ormelo-solve: the encoding search from the command line, for scripts and
// batch runs. Reads the 16 cell texts (from --cells or a table file), runs one
// Start as the window would, and prints the status line and the solutions.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/search.h"
#include "search/search_state.h"
#include "search/transition_table.h"
#include "text/line_sink.h"
#include "text/text_forms.h"

namespace {

constexpr int kExitSearched = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: ormelo-solve [--json] [--trace] (--cells LIST | TABLE | -)\n"
    "\n"
    "Searches 3-bit state encodings (x1 x2 x3) of a machine with one input u\n"
    "and 6 to 8 states A..H, and prints the stored solutions.\n"
    "\n"
    "  --cells LIST  the 16 cell texts, comma-separated: the next state for\n"
    "                input 0 of A..H, then for input 1 of A..H; an empty\n"
    "                field is an empty cell\n"
    "  TABLE         a file of lines 'STATE NEXT0 NEXT1', e.g. 'A E C';\n"
    "                '-' is an empty cell, '#' starts a comment; '-' as the\n"
    "                file name reads standard input\n"
    "  --json        print one JSON object instead of text\n"
    "  --trace       print the diagnostic trace lines only (with --json: add\n"
    "                them to the object as \"trace\")\n"
    "  --help        print this text\n"
    "\n"
    "Any cell text other than one of the capitals A..H counts as an empty cell.\n"
    "\n"
    "Text output: the status line, then per solution its number, cost figure,\n"
    "the code x1x2x3 of every state and D1..D3. A refused table gives one\n"
    "line saying why.\n"
    "\n"
    "Exit status: 0 the search ran (with or without solutions); 1 the table\n"
    "was refused (columns of different sizes, fewer than 6 states, or no\n"
    "state letter at all); 2 usage or file error.\n"
    "In the JSON of a refused table dccount is 0, and nstates is the number\n"
    "of states read when there were fewer than 6, else 0.\n";

struct UsageError {
  std::string message;
};

// Keeps error messages one printable ASCII line whatever the input held.
std::string Printable(std::string_view text) {
  std::string out;
  for (unsigned char ch : text) {
    if (ch >= 0x20 && ch < 0x7F) {
      out += static_cast<char>(ch);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", ch);
      out += buf;
    }
  }
  return out;
}

ormelo::CellTexts CellsFromList(std::string_view list) {
  if (std::optional<ormelo::CellTexts> cells = ormelo::CellsFromList(list)) return *cells;
  const auto fields = std::count(list.begin(), list.end(), ',') + 1;
  throw UsageError{"--cells needs 16 comma-separated fields, got " + std::to_string(fields)};
}

std::vector<std::string_view> SplitBlanks(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

ormelo::CellTexts CellsFromTable(const std::string& content, const std::string& name) {
  ormelo::CellTexts cells;
  bool seen[8] = {};
  size_t lineNumber = 0;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string_view line(content.data() + start, end - start);
    start = end + 1;
    ++lineNumber;

    if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto tokens = SplitBlanks(line);
    if (tokens.empty()) continue;

    const std::string where = name + ":" + std::to_string(lineNumber) + ": ";
    if (tokens.size() != 3) {
      throw UsageError{where + "expected 'STATE NEXT0 NEXT1', got '" + Printable(line) + "'"};
    }
    const int32_t state = ormelo::LetterToState(tokens[0]);
    if (state == 0) {
      throw UsageError{where + "state must be one of A..H, got '" + Printable(tokens[0]) + "'"};
    }
    if (seen[state - 1]) {
      throw UsageError{where + "state " + std::string(tokens[0]) + " is listed twice"};
    }
    seen[state - 1] = true;
    for (int input = 0; input < 2; ++input) {
      const std::string_view next = tokens[static_cast<size_t>(input) + 1];
      cells[static_cast<size_t>(input * 8 + state - 1)] = next == "-" ? "" : std::string(next);
    }
  }
  return cells;
}

// A table is a few hundred bytes; the cap keeps a wrong path such as
// /dev/zero from running the tool out of memory.
constexpr size_t kMaxTableBytes = 1 << 20;

std::string ReadAll(std::istream& in, const std::string& name) {
  std::string content;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    content.append(buffer, static_cast<size_t>(in.gcount()));
    if (content.size() > kMaxTableBytes) {
      throw UsageError{"'" + Printable(name) + "' is larger than a table can be (1 MiB)"};
    }
  }
  if (in.bad()) throw UsageError{"cannot read '" + Printable(name) + "'"};
  return content;
}

std::string ReadInput(const std::string& path) {
  if (path == "-") return ReadAll(std::cin, "<stdin>");
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    throw UsageError{"cannot read '" + Printable(path) + "': it is a directory"};
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) throw UsageError{"cannot open '" + Printable(path) + "'"};
  return ReadAll(file, path);
}

struct Options {
  bool json = false;
  bool trace = false;
  bool help = false;
  std::optional<std::string> cells;
  std::optional<std::string> table;
};

Options ParseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--json") {
      options.json = true;
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--cells" || arg.starts_with("--cells=")) {
      if (options.cells) throw UsageError{"--cells given twice"};
      if (arg == "--cells") {
        if (i + 1 >= argc) throw UsageError{"--cells needs a value"};
        options.cells = argv[++i];
      } else {
        options.cells = std::string(arg.substr(8));
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UsageError{"unknown option '" + Printable(arg) + "'"};
    } else {
      if (options.table) throw UsageError{"more than one table file given"};
      options.table = std::string(arg);
    }
  }
  if (options.help) return options;
  if (options.cells && options.table) throw UsageError{"give either --cells or a table file"};
  if (!options.cells && !options.table) throw UsageError{"no table given (--cells or a file)"};
  return options;
}

const char* StatusName(ormelo::StartOutcome outcome) {
  switch (outcome) {
    case ormelo::StartOutcome::Searched: return "searched";
    case ormelo::StartOutcome::Invalid: return "invalid";
    case ormelo::StartOutcome::TooFew: return "too_few";
    case ormelo::StartOutcome::Empty: return "empty";
  }
  return "invalid";
}

// Bytes >= 0x80 are escaped one by one, so the output stays valid JSON even
// for text that is not UTF-8.
void JsonString(std::ostream& out, std::string_view text) {
  out << '"';
  for (unsigned char ch : text) {
    switch (ch) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\n': out << "\\n"; break;
      case '\t': out << "\\t"; break;
      case '\r': out << "\\r"; break;
      default:
        if (ch < 0x20 || ch >= 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", ch);
          out << buf;
        } else {
          out << static_cast<char>(ch);
        }
    }
  }
  out << '"';
}

struct Result {
  ormelo::StartOutcome outcome;
  std::string message;
  int32_t nstates;
  int32_t dccount;
  int32_t lineCombos;
  int32_t triples;
  int32_t tried;
};

void PrintJson(std::ostream& out, const ormelo::SearchState& ws, const Result& result,
               const std::vector<std::string>* trace) {
  out << "{\"status\": ";
  JsonString(out, StatusName(result.outcome));
  out << ", \"message\": ";
  JsonString(out, result.message);
  out << ", \"nstates\": " << result.nstates << ", \"dccount\": " << result.dccount
      << ", \"line_combos\": " << result.lineCombos << ", \"triples\": " << result.triples
      << ", \"tried\": " << result.tried
      << ", \"solutions\": [";
  const bool searched = result.outcome == ormelo::StartOutcome::Searched;
  const int32_t count = searched ? ws.SolutionCount : 0;
  for (int32_t i = 0; i < count; ++i) {
    const ormelo::SolutionRecord& solution = ws.Solutions[i];
    out << (i ? ",\n  " : "\n  ") << "{\"number\": " << i + 1 << ", \"lines\": ["
        << ws.SolutionLines[i][0] << ", " << ws.SolutionLines[i][1] << ", "
        << ws.SolutionLines[i][2] << "], \"x\": [" << solution.x1 << ", " << solution.x2
        << ", " << solution.x3 << "], \"cost\": " << solution.cost << ", \"codes\": {";
    for (int32_t state = 1; state <= ws.nstates; ++state) {
      if (state > 1) out << ", ";
      JsonString(out, ormelo::StateLetter(state));
      out << ": ";
      JsonString(out, ormelo::CodeText(ormelo::StateCode(solution, state)));
    }
    out << "}, \"equations\": [";
    for (int e = 0; e < 3; ++e) {
      if (e) out << ", ";
      JsonString(out, ws.SolutionEquations[i][e]);
    }
    out << "]}";
  }
  out << (count ? "\n]" : "]");
  if (trace) {
    out << ", \"trace\": [";
    for (size_t i = 0; i < trace->size(); ++i) {
      out << (i ? ",\n  " : "\n  ");
      JsonString(out, (*trace)[i]);
    }
    out << (trace->empty() ? "]" : "\n]");
  }
  out << "}\n";
}

void PrintText(std::ostream& out, const ormelo::SearchState& ws, const Result& result) {
  switch (result.outcome) {
    case ormelo::StartOutcome::TooFew:
      // The window shows this in a message box and leaves the status line empty.
      out << ormelo::kTooFewStatesMessage << '\n';
      return;
    case ormelo::StartOutcome::Empty:
      out << "no cell holds a state letter\n";
      return;
    case ormelo::StartOutcome::Invalid:
      out << result.message << '\n';
      return;
    case ormelo::StartOutcome::Searched:
      break;
  }
  out << result.message << '\n';
  for (int32_t i = 0; i < ws.SolutionCount; ++i) {
    const ormelo::SolutionRecord& solution = ws.Solutions[i];
    out << "\nsolution " << i + 1 << "  cost " << solution.cost << '\n';
    out << "  state  x1x2x3\n";
    for (int32_t state = 1; state <= ws.nstates; ++state) {
      out << "  " << ormelo::StateLetter(state) << "      " << ormelo::CodeText(ormelo::StateCode(solution, state)) << '\n';
    }
    for (int e = 0; e < 3; ++e) out << "  " << ws.SolutionEquations[i][e] << '\n';
  }
}

int Run(int argc, char** argv) {
  const Options options = ParseArguments(argc, argv);
  if (options.help) {
    std::cout << kUsage;
    return kExitSearched;
  }
  const ormelo::CellTexts cells =
      options.cells ? CellsFromList(*options.cells)
                    : CellsFromTable(ReadInput(*options.table),
                                     *options.table == "-" ? "<stdin>" : *options.table);

  // About 2 MB: too large for the stack.
  auto ws = std::make_unique<ormelo::SearchState>();
  // The window switches this on when it is first shown, so a Start there
  // always writes the line-combo listing.
  ws->TempoTrace = true;

  ormelo::NullSink nullSink;
  ormelo::LineCollector collector;
  ormelo::LineSink& sink = options.trace ? static_cast<ormelo::LineSink&>(collector) : nullSink;
  ormelo::SearchHost host;
  Result result{};
  result.outcome = ormelo::StartSearch(*ws, cells, sink, host, result.message);

  const bool searched = result.outcome == ormelo::StartOutcome::Searched;
  if (searched) {
    result.nstates = ws->nstates;
    result.dccount = ws->DCcount;
    result.lineCombos = ws->LineComboCount;
    result.triples = ws->TripleCount;
    result.tried = ws->Tried;
  } else if (result.outcome == ormelo::StartOutcome::TooFew) {
    // The count that was read, as the table holds it.
    for (int32_t k = 1; k <= 8; ++k) result.nstates += ws->TransitionTable[0][k] > 0 ? 1 : 0;
  }

  if (options.json) {
    PrintJson(std::cout, *ws, result, options.trace ? &collector.lines : nullptr);
  } else if (options.trace) {
    for (const std::string& line : collector.lines) std::cout << line << '\n';
  } else {
    PrintText(std::cout, *ws, result);
  }
  std::cout.flush();
  if (!std::cout) throw UsageError{"cannot write the output"};
  return searched ? kExitSearched : kExitRefused;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const UsageError& error) {
    std::cerr << "ormelo-solve: " << error.message << '\n';
  } catch (const std::exception& error) {
    std::cerr << "ormelo-solve: " << Printable(error.what()) << '\n';
  }
  return kExitUsage;
}

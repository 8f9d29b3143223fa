// Runs the ormelo-solve binary as a user or a script would.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/solve.h"
#include "io/cells.h"
#include "io/kiss2_reader.h"
#include "optimum/optimum.h"
#include "search/search.h"
#include "search/search_state.h"
#include "search/transition_table.h"
#include "tests/support/equation_oracle.h"
#include "tests/support/json.h"
#include "tests/support/process.h"
#include "tests/support/temp_file.h"

namespace {

using ormelo::test::Json;
using ormelo::test::ReadFile;
using ormelo::test::Redirect;
using ormelo::test::SameJson;
using ormelo::test::TempFile;

// Sixteen comma-separated fields: the first eight are the next states of A to H for input 0, the
// last eight for input 1. Row H is empty in both halves, so this machine has seven states, and the
// trailing comma counts because it makes the sixteenth field.
const char* const kExampleCells = "E,E,B,F,A,D,A,,C,E,D,B,F,G,A,";
// Six states, with columns G and H empty in both halves. It has more solutions than the search
// stores, which WorstCaseKeepsTheLimits relies on.
const char* const kWorstCells = "D,D,D,D,A,D,,,F,D,A,B,A,B,,";
// Six states the catalogue finds nothing for.
const char* const kNoSolutionCells = "B,C,D,E,F,A,,,C,D,E,F,A,B,,";

// The directory comes from the build through ORMELO_TEST_DATA. An empty name gives the directory
// itself with a trailing slash, which the "a directory" case of UsageAndFileErrors passes as an
// unreadable input.
std::string DataPath(const std::string& name) { return std::string(ORMELO_TEST_DATA) + "/" + name; }

std::string Slurp(const std::string& path) { return ReadFile(path); }

using RunResult = ormelo::test::ProcessResult;
using ormelo::test::Lines;

// Runs the built binary once and returns its exit code and both captured streams. The two
// redirects replace standard input or output for the tests of broken streams; left at their
// defaults, input is what the program reads and its output is captured.
RunResult Solve(const std::vector<std::string>& args, const std::string& input = "",
                Redirect stdinFrom = {}, Redirect stdoutTo = {}) {
  const RunResult result =
      ormelo::test::RunProcess({ORMELO_SOLVE, args, input, stdinFrom, stdoutTo});
  // A negative code marks a run that did not start or was ended from outside. The failure is not
  // fatal and the result still goes back, so every test that runs the binary through here also
  // checks that it did not crash.
  if (result.exitCode < 0) ADD_FAILURE() << ORMELO_SOLVE << " did not start or end normally";
  return result;
}

// Text that does not parse is recorded as a failure with the text itself, and a default Json goes
// back instead of dereferencing the empty optional, so the test can go on and report its other
// checks.
Json ParseJson(const std::string& text) {
  std::optional<Json> value = ormelo::test::ReadJson(text);
  EXPECT_TRUE(value) << "not valid JSON:\n" << text;
  return value ? *value : Json{};
}

// Independent of the tool's own counting and evaluation: a literal is a u or
// an x, and a product holds where each of its literals does.
int CountLiterals(const std::string& equation) {
  // The name before the equals sign is dropped, and an apostrophe adds nothing, so a complemented
  // variable counts once. "D1 = ux1'x2 + x3" has one u and three x, which makes 4 literals.
  const std::string sum = equation.substr(equation.find('=') + 1);
  return static_cast<int>(std::count(sum.begin(), sum.end(), 'u') +
                          std::count(sum.begin(), sum.end(), 'x'));
}

using ormelo::test::Evaluate;

// The expected machine as the tests read it, indexed by input and then by state. Targets are
// numbered from 1 so that 0 can mean an unspecified cell, while the state index itself starts at
// 0; code that follows a target must subtract 1.
struct Machine {
  int nstates = 0;
  int next[2][8] = {};  // 0: empty
};

// Parses a cell list without the tool's own reader, so a mistake there cannot hide in both places.
// Fewer than 16 fields make the at() below throw, which fails the test instead of comparing
// against half a machine.
Machine MachineOf(const std::string& cells) {
  Machine m;
  std::vector<std::string> fields(1);
  for (char c : cells) {
    if (c == ',')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  // Field i belongs to input i / 8 and state i % 8, so field 9 is state B under input 1. A field
  // counts only when it is a single capital from A to H. The state count is the highest column
  // that holds a letter: in kWorstCells that is column 5, which gives 6 states.
  for (size_t i = 0; i < 16; ++i) {
    const std::string& f = fields.at(i);
    const int state = f.size() == 1 && f[0] >= 'A' && f[0] <= 'H' ? f[0] - 'A' + 1 : 0;
    m.next[i / 8][i % 8] = state;
    if (state) m.nstates = std::max(m.nstates, static_cast<int>(i % 8) + 1);
  }
  return m;
}

// Reads the leftmost character as the top bit, so "110" is 6. Text that does not begin with a
// binary digit makes std::stoi throw and so fails the test.
int CodeNumber(const std::string& bits) { return std::stoi(bits, nullptr, 2); }

// The JSON "optimum" must be an encoding of the machine whose equations give
// the right next code at every specified transition.
void ExpectOptimumImplements(const Json& optimum, const Machine& m, const std::string& kind) {
  // A failed ASSERT in this helper returns from the helper and not from the test that called it,
  // so the caller goes on with its own checks after it.
  ASSERT_EQ(optimum.kind, Json::Object);
  EXPECT_EQ(optimum["flip_flops"].text, kind);
  ASSERT_EQ(static_cast<int>(optimum["codes"].order.size()), m.nstates);
  std::vector<int> code;
  for (int s = 0; s < m.nstates; ++s) {
    const std::string letter(1, static_cast<char>('A' + s));
    code.push_back(CodeNumber(optimum["codes"][letter].text));
    // Counts the newest code among those read so far. It must be there once, since two states
    // sharing a code could not be told apart by the flip-flops.
    EXPECT_EQ(std::count(code.begin(), code.end(), code.back()), 1) << "code of " << letter;
  }
  std::vector<std::string> equations;
  for (const Json& e : optimum["equations"].items) equations.push_back(e.text);
  // D and T need one equation per code bit, while JK needs a J and a K for each, in pairs. Bit v
  // is therefore found at index v for the first two and at 2 * v and 2 * v + 1 for JK, which the
  // evaluation below depends on.
  const std::vector<std::string> names =
      kind == "d"   ? std::vector<std::string>{"D1", "D2", "D3"}
      : kind == "t" ? std::vector<std::string>{"T1", "T2", "T3"}
                    : std::vector<std::string>{"J1", "K1", "J2", "K2", "J3", "K3"};
  ASSERT_EQ(equations.size(), names.size());
  int literals = 0;
  for (size_t e = 0; e < names.size(); ++e) {
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test.
    // It also fixes the order in which the equations are listed.
    EXPECT_EQ(equations[e].rfind(names[e] + " = ", 0), 0u) << equations[e];
    literals += CountLiterals(equations[e]);
  }
  EXPECT_EQ(optimum["literals"].Int(), literals);
  EXPECT_GE(optimum["products"].Int(), 1);
  for (int s = 0; s < m.nstates; ++s) {
    for (int u = 0; u < 2; ++u) {
      const int n = m.next[u][s];
      // 0 is an unspecified cell, where the equations may give anything. A target beyond the last
      // state has no code to compare with, so it is passed over too.
      if (n < 1 || n > m.nstates) continue;
      // The input is the top bit of the point and the state code the three bits below it. With u =
      // 1 and code 011 the point is 8 + 3 = 11.
      const int point = 8 * u + code[static_cast<size_t>(s)];
      for (int v = 0; v < 3; ++v) {
        // v counts from x1, which is the top bit of the code, hence the shift by 2 - v. For code
        // 100 the bit is 1 at v = 0 and 0 at v = 1 and v = 2.
        const bool now = (code[static_cast<size_t>(s)] >> (2 - v)) & 1;
        const bool want = (code[static_cast<size_t>(n - 1)] >> (2 - v)) & 1;
        bool got = false;
        // Turns the equation's value into the bit after the clock. D is that bit itself, and T
        // says whether the bit changes, so the result is the old bit xor T.
        if (kind == "d") got = Evaluate(equations[static_cast<size_t>(v)], point);
        if (kind == "t") got = now != Evaluate(equations[static_cast<size_t>(v)], point);
        if (kind == "jk") {
          // A JK flip-flop at 1 obeys K, which clears it, and one at 0 obeys J, which sets it. The
          // other input of the pair has no effect there, so its value is left unchecked.
          got = now ? !Evaluate(equations[static_cast<size_t>(2 * v + 1)], point)
                    : Evaluate(equations[static_cast<size_t>(2 * v)], point);
        }
        EXPECT_EQ(got, want) << "state " << s + 1 << ", u = " << u << ", x" << v + 1;
      }
    }
  }
}

std::vector<int> Ints(const Json& array) {
  std::vector<int> out;
  for (const Json& item : array.items) out.push_back(item.Int());
  return out;
}

// Pins the JSON report of a full search on the example: the counts, the solutions with their lines
// and costs, and the codes and equations of the cheapest one. A change in the search order or in
// the costing shows up here first.
TEST(CliTest, ExampleTableJson) {
  const RunResult run = Solve({"--json", "--cells", kExampleCells});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const Json j = ParseJson(run.out);
  EXPECT_EQ(j["status"].text, "searched");
  EXPECT_EQ(j["message"].text, "5 solutions found");
  EXPECT_EQ(j["nstates"].Int(), 7);
  EXPECT_EQ(j["dccount"].Int(), 1);
  EXPECT_EQ(j["line_combos"].Int(), 57);
  EXPECT_EQ(j["triples"].Int(), 29260);
  // No trace was asked for, so the key carries null. TraceIsTheTraceOnly covers the other case.
  EXPECT_EQ(j["trace"].kind, Json::Null);

  const Json& solutions = j["solutions"];
  ASSERT_EQ(solutions.items.size(), 5u);
  // One row of three line numbers per solution, in the order expected from the tool: by rising
  // cost, 17 to 23. The two solutions of cost 22 also have a fixed place, so a sort that swapped
  // them would fail.
  const std::vector<std::vector<int>> lines = {
      {8, 9, 36}, {43, 50, 51}, {43, 50, 54}, {43, 51, 55}, {43, 54, 55}};
  const std::vector<int> costs = {17, 21, 22, 22, 23};
  for (size_t i = 0; i < solutions.items.size(); ++i) {
    const Json& s = solutions[i];
    SCOPED_TRACE("solution " + std::to_string(i + 1));
    EXPECT_EQ(s["number"].Int(), static_cast<int>(i) + 1);
    EXPECT_EQ(Ints(s["lines"]), lines[i]);
    EXPECT_EQ(s["cost"].Int(), costs[i]);
    ASSERT_EQ(s["equations"].items.size(), 3u);
    const char* const prefixes[] = {"D1 = ", "D2 = ", "D3 = "};
    for (size_t e = 0; e < 3; ++e) {
      EXPECT_EQ(s["equations"][e].text.rfind(prefixes[e], 0), 0u);
    }
    // The codes are the bits of the three Bitwords; seven states, all distinct.
    const std::vector<int> x = Ints(s["x"]);
    ASSERT_EQ(x.size(), 3u);
    ASSERT_EQ(s["codes"].order, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G"}));
    std::map<std::string, int> seen;
    for (int state = 1; state <= 7; ++state) {
      // Rebuilds the state's code from the three words in "x" with the library's own StateCode and
      // CodeText, so this checks that the printed codes and words agree with each other. The
      // literal codes further down check them against fixed values.
      const std::string code = ormelo::CodeText(ormelo::StateCode(x[0], x[1], x[2], state));
      const std::string letter(1, static_cast<char>('A' + state - 1));
      EXPECT_EQ(s["codes"][letter].text, code) << letter;
      // The postfix increment yields the count before this state, so it is 0 the first time a code
      // appears and 1 when a second state has it.
      EXPECT_EQ(seen[code]++, 0) << "code " << code << " repeats";
    }
  }
  // Codes written out by hand, which do not go through StateCode as the loop above does. A fault
  // shared by the report and that function would pass there and fail here.
  const Json& first = solutions[0];
  const std::map<std::string, std::string> codes = {{"A", "000"}, {"B", "100"}, {"C", "011"},
                                                    {"D", "111"}, {"E", "010"}, {"F", "101"},
                                                    {"G", "110"}};
  for (const auto& [letter, code] : codes) EXPECT_EQ(first["codes"][letter].text, code) << letter;
  EXPECT_EQ(first["equations"][0].text, "D1 = ux1'x2 + x3");
  EXPECT_EQ(first["equations"][1].text, "D2 = ux1'x3 + x2'");
}

TEST(CliTest, TextOutputOfExample) {
  const RunResult run = Solve({"--cells", kExampleCells});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(lines[0], "5 solutions found");
  EXPECT_EQ(lines[2], "solution 1  cost 17  literals 13  products 6");
  EXPECT_EQ(lines[4], "  A      000");
  EXPECT_EQ(lines[10], "  G      110");
  EXPECT_EQ(lines[11], "  D1 = ux1'x2 + x3");
  EXPECT_EQ(lines[12], "  D2 = ux1'x3 + x2'");
  // The newline in the search text makes sure nothing follows the product count on that line. The
  // next check then confirms that solution 5 is the last.
  EXPECT_NE(run.out.find("solution 5  cost 23  literals 15  products 6\n"), std::string::npos);
  EXPECT_EQ(run.out.find("solution 6"), std::string::npos);
}

// Every way of giving the example machine must give byte-identical output.
TEST(CliTest, InputFormsAgree) {
  // The same machine as the cell list, in the form of one row per state. It is read here so that
  // it can also be fed through standard input.
  const std::string table = Slurp(DataPath("example.txt"));
  for (const std::string mode : {"--json", "--trace"}) {
    SCOPED_TRACE(mode);
    const RunResult reference = Solve({mode, "--cells", kExampleCells});
    ASSERT_EQ(reference.exitCode, 0);
    // Four ways in: a file, the same table with untidy layout, standard input, and the cell list
    // joined to its option by an equals sign. The last also puts the mode after the cells, so the
    // order of options must not matter.
    const std::vector<RunResult> others = {
        Solve({mode, DataPath("example.txt")}),
        Solve({mode, DataPath("example_messy.txt")}),
        Solve({mode, "-"}, table),
        Solve({"--cells=E,E,B,F,A,D,A,,C,E,D,B,F,G,A,", mode}),
    };
    for (size_t i = 0; i < others.size(); ++i) {
      EXPECT_EQ(others[i].exitCode, 0) << "form " << i << ": " << others[i].err;
      EXPECT_EQ(others[i].out, reference.out) << "form " << i;
    }
  }
}

// With --trace alone the output is the trace and the usual report is left out; with --json as well
// the trace moves into an array beside the solutions. The test takes the plain trace first and
// then requires the array to hold the same lines.
TEST(CliTest, TraceIsTheTraceOnly) {
  const RunResult plain = Solve({"--trace", "--cells", kExampleCells});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const std::vector<std::string> lines = Lines(plain.out);
  ASSERT_FALSE(lines.empty());
  // The predecessor lines come first, one per state.
  EXPECT_EQ(lines[0], "A    E G  |   G");
  EXPECT_EQ(lines[2], "C     |   A");
  // Compares whole lines, so an expected text inside a longer line does not count as found. That
  // matters for the negative checks as much as for the positive ones.
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has("<TEMPO>"));
  EXPECT_TRUE(has("last L:   57"));
  EXPECT_TRUE(has("Lcombos: 29260"));
  // The trace numbers solutions from 0, where the report numbers them from 1. Five solutions
  // therefore end at 4 in the trace, and a 5 there would mean a sixth.
  EXPECT_TRUE(has("*** SOLUTION FOUND (4) :"));
  EXPECT_FALSE(has("*** SOLUTION FOUND (5) :"));
  EXPECT_FALSE(has("5 solutions found"));

  const RunResult json = Solve({"--json", "--trace", "--cells", kExampleCells});
  ASSERT_EQ(json.exitCode, 0);
  const Json j = ParseJson(json.out);
  std::vector<std::string> traced;
  for (const Json& line : j["trace"].items) traced.push_back(line.text);
  // Line for line the same as the plain run, so the JSON form may neither drop nor add a trace
  // line.
  EXPECT_EQ(traced, lines);
  EXPECT_EQ(j["solutions"].items.size(), 5u);
}

// This machine has more solutions than are stored. The search keeps 32 and stops on finding one
// more, which is why far fewer triples were tried, 9483, than the 163998 there are to try.
TEST(CliTest, WorstCaseKeepsTheLimits) {
  const RunResult run = Solve({"--json", DataPath("worst_case.txt")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Json j = ParseJson(run.out);
  EXPECT_EQ(j["nstates"].Int(), 6);
  EXPECT_EQ(j["dccount"].Int(), 2);
  EXPECT_EQ(j["line_combos"].Int(), 150);
  EXPECT_EQ(j["triples"].Int(), 163998);
  EXPECT_EQ(j["tried"].Int(), 9483);  // the 33rd solution ends the search there
  EXPECT_EQ(j["message"].text, "32 solutions found");
  ASSERT_EQ(j["solutions"].items.size(), 32u);
  // Solution numbers start at 1, so the last stored one sits at index 31 and carries number 32.
  EXPECT_EQ(j["solutions"][31]["number"].Int(), 32);
  EXPECT_EQ(j["solutions"][0]["codes"].order.size(), 6u);
}

// A search without a solution still ran: exit 0, not a refusal.
TEST(CliTest, NoSolutionIsNotAnError) {
  const std::string cells = kNoSolutionCells;
  // The whole text output is this one sentence. It is compared in full, so a solution count or an
  // empty list beside it would fail.
  const RunResult text = Solve({"--cells", cells});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_EQ(text.out, "No solution found within current pattern table limits\n");
  const RunResult json = Solve({"--json", "--trace", "--cells", cells});
  EXPECT_EQ(json.exitCode, 0);
  const Json j = ParseJson(json.out);
  EXPECT_EQ(j["status"].text, "searched");
  EXPECT_EQ(j["nstates"].Int(), 6);
  EXPECT_GT(j["triples"].Int(), 0);
  EXPECT_TRUE(j["solutions"].items.empty());
  // back() on an empty vector is undefined, so an empty trace must end the test here before its
  // last line is read.
  ASSERT_FALSE(j["trace"].items.empty());
  EXPECT_EQ(j["trace"].items.back().text, "No solution found within current pattern table limits");
}

// Tables the tool understands but cannot search. They exit with 1 and say why on standard output,
// as a result, with nothing on standard error; the bad arguments and files in UsageAndFileErrors
// exit with 2 and do the opposite.
TEST(CliTest, RefusedTables) {
  struct Case {
    std::string name;
    std::string cells;
    std::string status;
    std::string message;
    int nstates;
    std::string text;  // first line of the text output
  };
  // The JSON message and the text line are listed apart because they differ: a table of five
  // states has an empty message in JSON, where the status "too_few" says it, but a full sentence
  // in text. The last case holds sixteen fields of which none is a single capital from A to H.
  const std::vector<Case> cases = {
      {"six and seven letters", "E,E,B,F,A,D,,,C,E,D,B,F,G,A,", "invalid",
       "Invalid transition table: 6 state letters for input 0, 7 for input 1", 0,
       "Invalid transition table: 6 state letters for input 0, 7 for input 1"},
      {"five states", "B,C,D,E,A,,,,C,D,E,A,B,,,", "too_few", "", 5, "state count must be >= 6"},
      {"all empty", ",,,,,,,,,,,,,,,", "empty", "", 0, "no cell holds a state letter"},
      {"no capital letter alone", "a, A,AB,1,\xC3\x89,\xff,-,e,,,,,,,,", "empty", "", 0,
       "no cell holds a state letter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult json = Solve({"--json", "--cells", c.cells});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.err, "");
    const Json j = ParseJson(json.out);
    EXPECT_EQ(j["status"].text, c.status);
    EXPECT_EQ(j["message"].text, c.message);
    EXPECT_EQ(j["nstates"].Int(), c.nstates);
    // The search did not run, so its counters must stay at 0. The state count is checked against
    // the case instead, because the table of five states still reports 5.
    EXPECT_EQ(j["dccount"].Int(), 0);
    EXPECT_EQ(j["line_combos"].Int(), 0);
    EXPECT_EQ(j["triples"].Int(), 0);
    EXPECT_EQ(j["tried"].Int(), 0);
    EXPECT_TRUE(j["solutions"].items.empty());

    const RunResult text = Solve({"--cells", c.cells});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.out, c.text + "\n");
  }
  // The same refusal must hold for a table read from a file, which takes another path into the
  // program than --cells.
  EXPECT_EQ(Solve({DataPath("five_states.txt")}).exitCode, 1);
}

// Whatever is wrong with the arguments or the input, the outcome has one form: exit code 2,
// nothing on standard output and a single line on standard error that names the cause. Scripts can
// tell this from a refused table by the exit code alone.
TEST(CliTest, UsageAndFileErrors) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string input;  // standard input
    std::string errorPart;
  };
  std::vector<Case> cases = {
      {"15 fields", {"--cells", "E,E,B,F,A,D,A,,C,E,D,B,F,G,A"}, "", "got 15"},
      {"17 fields", {"--cells", "E,E,B,F,A,D,A,,C,E,D,B,F,G,A,,"}, "", "got 17"},
      {"one field", {"--cells", ""}, "", "got 1"},
      {"missing value", {"--cells"}, "", "needs a value"},
      {"missing file", {DataPath("no_such_table.txt")}, "", "cannot open"},
      {"a directory", {DataPath("")}, "", "cannot read"},
      {"no table", {"--json"}, "", "no table"},
      {"two tables", {"--cells", kExampleCells, "-"}, "", "only one of"},
      {"unknown option", {"--jsn", "-"}, "", "unknown option"},
      {"two fields", {"-"}, "A E\n", "<stdin>:1: expected"},
      {"four fields", {"-"}, "# c\nA E C D\n", "<stdin>:2: expected"},
      {"state beyond H", {"-"}, "I A B\n", "state must be"},
      {"lower-case state", {"-"}, "a E C\n", "state must be"},
      {"state twice", {"-"}, "A E C\nA B B\n", "listed twice"},
      {"non-ASCII state", {"-"}, "\xC3\x84 A B\n", "'\\xC3\\x84'"},
      {"unknown flip-flop", {"--flip-flops", "sr", "-"}, "", "takes d, t or jk, got 'sr'"},
      {"flip-flops twice", {"--flip-flops=t", "--flip-flops", "t", "-"}, "", "given twice"},
      {"flip-flops without kind", {"-", "--flip-flops"}, "", "needs a value"},
      {"reset beyond H", {"--reset", "I", "--cells", kExampleCells}, "", "takes a state letter"},
      {"reset lower-case", {"--reset=a", "--cells", kExampleCells}, "", "takes a state letter"},
      {"reset not in table",
       {"--reset", "H", "--cells", kExampleCells},
       "",
       "reset state H is not a state of this table (7 states)"},
      {"batch and cells", {"--batch", "-", "--cells", kExampleCells}, "", "only one of"},
      {"missing batch file", {"--batch", DataPath("no_such_batch.txt")}, "", "cannot open"},
      {"bits beyond 8",
       {"--bits", "9", "--cells", kExampleCells},
       "",
       "--bits takes 1 to 8, got '9'"},
      {"bits too few",
       {"--bits=2", "--cells", kExampleCells},
       "",
       "--bits 2 holds 4 states, and the machine has 7"},
      {"no threads",
       {"-j", "0", "--cells", kExampleCells},
       "",
       "-j takes a thread count from 1, got '0'"},
      {"threads not a number", {"-jx", "--cells", kExampleCells}, "", "got 'x'"},
      {"no time",
       {"--time-limit", "0", "--cells", kExampleCells},
       "",
       "--time-limit takes seconds above 0"},
      {"time not a number", {"--time-limit=1e3", "--cells", kExampleCells}, "", "got '1e3'"},
      {"unknown cost",
       {"--cost", "area", "--cells", kExampleCells},
       "",
       "--cost takes literals or pla-terms"},
  };
#ifndef _WIN32
  // This device supplies bytes without end and without a line break, so the reader must give up at
  // a size limit of its own. Without one the test would hang or run out of memory. Windows has no
  // such path.
  cases.push_back({"endless input", {"/dev/zero"}, "", "larger than a table"});
  cases.push_back({"endless batch line", {"--batch", "/dev/zero"}, "", "line longer than"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Solve(c.args, c.input);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
    // Bytes from the input may reach the message only in escaped form, as in '\xC3\x84' above, so
    // that a terminal cannot be upset by what it quotes. The loop variable is unsigned, since a
    // plain char may be negative for bytes from 0x80 up.
    for (unsigned char ch : run.err) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F));
  }
  // Help that was asked for is a success: exit code 0 and the text on standard output, where an
  // error would write to the other stream.
  const RunResult help = Solve({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: ormelo-solve", 0), 0u);
}

// Cell texts that are not state letters, whatever their bytes, count as
// empty cells: the machine below is the example with junk in row H.
TEST(CliTest, OddBytesInCellsCountAsEmpty) {
  // The clean example supplies the expected bytes for both forms of junk below, the cell list and
  // the table file.
  const std::string reference = Solve({"--json", "--cells", kExampleCells}).out;
  const RunResult cells =
      Solve({"--json", "--cells", "E,E,B,F,A,D,A,\xC3\x89,C,E,D,B,F,G,A,\x01\"\\\x7f\xff"});
  EXPECT_EQ(cells.exitCode, 0);
  EXPECT_EQ(cells.out, reference);
  // An array and not a pointer, so that sizeof covers the NUL in the middle. Building the string
  // from the pointer alone would stop at that NUL; the length less 1 leaves out just the
  // terminator.
  static const char junkRow[] = "H \xff\xfe\x00z \x1b[0m\n";
  const std::string table =
      Slurp(DataPath("example.txt")) + std::string(junkRow, sizeof junkRow - 1);
  const RunResult file = Solve({"--json", "-"}, table);
  EXPECT_EQ(file.exitCode, 0) << file.err;
  EXPECT_EQ(file.out, reference);
}

// Random tables mixing state letters, empty cells and junk bytes: the tool
// must always end normally, and its JSON must always parse.
TEST(CliTest, RandomTablesNeverCrash) {
  // A fixed seed keeps the sequence the same from run to run, and the trace below prints the
  // table, so a failing one can be fed to the tool by hand.
  std::mt19937 random(20240611u);
  const std::vector<std::string> tokens = {"A", "B", "C",    "D",        "E",  "F",  "G",  "H", "-",
                                           "-", "a", "\xff", "\xC3\x89", "\"", "\\", "AB", "#"};
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  for (int run = 0; run < 60; ++run) {
    // Shuffled so that the rows come in no particular order. Taking the letters one after another
    // gives valid rows different state names, so a repeat can only come from a drawn token.
    std::string letters = "ABCDEFGH";
    std::shuffle(letters.begin(), letters.end(), random);
    std::string table;
    // Between 0 and 8 rows. With 8 the last index is 7, which is still inside the eight letters,
    // and with 0 the tool gets an empty table.
    const size_t rows = pick(9);
    for (size_t r = 0; r < rows; ++r) {
      // Mostly valid rows, so that many runs reach the search.
      table += pick(12) ? std::string(1, letters[r]) : tokens[pick(tokens.size())];
      // The two next states come straight from the token list, about half of which is not a state
      // letter. The row name was a valid letter in about 11 of 12 draws.
      table += ' ' + tokens[pick(tokens.size())] + ' ' + tokens[pick(tokens.size())] + '\n';
    }
    SCOPED_TRACE(table);
    const RunResult result = Solve({"--json", "--trace", "-"}, table);
    // 0, 1 and 2 are the outcomes for a search, a refused table and an error. A crash gives a
    // negative code, and an internal error would fall outside this range as well.
    ASSERT_TRUE(result.exitCode >= 0 && result.exitCode <= 2) << result.err;
    if (result.exitCode == 2) {
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(Lines(result.err).size(), 1u);
    } else {
      const Json j = ParseJson(result.out);
      // Ties the exit code to the status in both directions: a search must exit with 0, and a
      // refused table must not call itself searched.
      EXPECT_EQ(j["status"].text == "searched", result.exitCode == 0);
    }
  }
}

// The optimum comes after the catalogue's solutions, or after its "no
// solution" line, and is a right encoding for every flip-flop kind.
TEST(CliTest, OptimumOfEveryKind) {
  struct Case {
    std::string cells;
    std::vector<std::string> options;
    std::string kind;
    int reset;  // 0: none
  };
  // --flip-flops or --reset brings in the optimum even without --optimum, and the kind may be
  // written in capitals. The reset is the number of the state counted from 1, so C is 3 and F is
  // 6.
  const std::vector<Case> cases = {
      {kExampleCells, {"--optimum"}, "d", 0},
      {kExampleCells, {"--flip-flops", "t"}, "t", 0},
      {kExampleCells, {"--flip-flops=JK", "--reset", "C"}, "jk", 3},
      {kNoSolutionCells, {"--optimum", "--flip-flops", "d"}, "d", 0},
      {kNoSolutionCells, {"--reset=F"}, "d", 6},
      {kWorstCells, {"--flip-flops", "jk"}, "jk", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--cells", c.cells});
    SCOPED_TRACE(c.cells + " " + c.options[0]);
    // Kept as the last argument on purpose: pop_back further down removes just this one and leaves
    // the same command for the text form.
    args.push_back("--json");
    const RunResult json = Solve(args);
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const Json j = ParseJson(json.out);
    const Json& optimum = j["optimum"];
    ExpectOptimumImplements(optimum, MachineOf(c.cells), c.kind);
    // The reset state must get the code of all zeros, whichever letter it is. Cases without a
    // reset leave the choice to the search, so nothing is checked for them.
    if (c.reset) {
      EXPECT_EQ(optimum["codes"][std::string(1, static_cast<char>('A' + c.reset - 1))].text, "000");
    }
    // The catalogue is untouched by the optimum's options.
    EXPECT_TRUE(SameJson(j["solutions"],
                         ParseJson(Solve({"--json", "--cells", c.cells}).out)["solutions"]));

    // The text form says the same after the catalogue's text.
    args.pop_back();
    const RunResult text = Solve(args);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::string plain = Solve({"--cells", c.cells}).out;
    // The plain run must stand unchanged at the front. An ASSERT, since the substr at the end of
    // this loop cuts the text at the length of the plain output.
    ASSERT_EQ(text.out.rfind(plain, 0), 0u) << text.out;
    // The expected text is put together from the values in the JSON output, so the two forms
    // cannot drift apart, and no literal count has to be written down for each case.
    std::string block = "\noptimum  " +
                        std::string(c.kind == "jk"  ? "JK"
                                    : c.kind == "t" ? "T"
                                                    : "D") +
                        " flip-flops  literals " + std::to_string(optimum["literals"].Int()) +
                        "  products " + std::to_string(optimum["products"].Int()) +
                        "\n  state  x1x2x3\n";
    for (const std::string& letter : optimum["codes"].order) {
      block += "  " + letter + "      " + optimum["codes"][letter].text + "\n";
    }
    for (const Json& e : optimum["equations"].items) block += "  " + e.text + "\n";
    // Then the optimum against the cheapest solution, when there is one.
    const Json* cheapest = nullptr;
    // Finds the solution with the fewest literals, and among those the fewest products. The strict
    // comparison keeps the earlier one on a tie, so the number named in the closing line is the
    // lowest that fits.
    for (const Json& s : j["solutions"].items) {
      if (!cheapest ||
          std::pair(s["literals"].Int(), s["products"].Int()) <
              std::pair((*cheapest)["literals"].Int(), (*cheapest)["products"].Int())) {
        cheapest = &s;
      }
    }
    if (cheapest) {
      // Positive when the optimum saves literals. If the cheapest solution had 13 and the optimum
      // 11, this would be 2 and the line would read "2 fewer than"; equal counts read "as many
      // as".
      const int fewer = (*cheapest)["literals"].Int() - optimum["literals"].Int();
      block += "\noptimum: " + std::to_string(optimum["literals"].Int()) + " literals, " +
               (fewer > 0   ? std::to_string(fewer) + " fewer than"
                : fewer < 0 ? std::to_string(-fewer) + " more than"
                            : std::string("as many as")) +
               " solution " + std::to_string((*cheapest)["number"].Int()) + "\n";
    }
    // Compares all that follows the plain output, so an extra line at the end fails as well as a
    // missing one.
    EXPECT_EQ(text.out.substr(plain.size()), block);
  }

  // A known answer: the shift register of all eight states.
  const RunResult shift =
      Solve({"--json", "--optimum", "--cells", "A,A,B,B,C,C,D,D,E,E,F,F,G,G,H,H"});
  ASSERT_EQ(shift.exitCode, 0) << shift.err;
  const Json shifted = ParseJson(shift.out);
  const Json& optimum = shifted["optimum"];
  // Each state s goes to 4u + s / 2: from F, number 5, input 1 leads to G, number 6. In binary,
  // 101 becomes 110, which is u moved in at the top and the rest moved down. One literal per bit
  // does that, so three are enough.
  EXPECT_EQ(optimum["literals"].Int(), 3);
  EXPECT_EQ(optimum["products"].Int(), 3);
  std::vector<std::string> equations;
  for (const Json& e : optimum["equations"].items) equations.push_back(e.text);
  EXPECT_EQ(equations, (std::vector<std::string>{"D1 = u", "D2 = x1", "D3 = x2"}));
  // With those equations the codes are the state numbers themselves, A = 000 up to H = 111.
  for (int s = 0; s < 8; ++s) {
    const std::string letter(1, static_cast<char>('A' + s));
    EXPECT_EQ(CodeNumber(optimum["codes"][letter].text), s) << letter;
  }

  // A refused table has no optimum to give.
  const RunResult refused = Solve({"--json", "--optimum", "--cells", "B,C,D,E,A,,,,C,D,E,A,B,,,"});
  // A table of five states is refused as before, and asking for the optimum changes neither that
  // nor the exit code.
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(ParseJson(refused.out)["optimum"].kind, Json::Null);
  // The key has to be written with a null value and not left out, so a reader of the JSON can rely
  // on it being there.
  EXPECT_EQ(ParseJson(refused.out).fields.count("optimum"), 1u);
}

// Has the signature of the optimum search, so RunSolve can be given it in place of the real one.
// Throwing std::logic_error is how a result that failed its own check is reported, and the text
// must reappear in the message on standard error.
std::optional<ormelo::EncodingResult> FailingSelfCheck(const ormelo::Machine&,
                                                       const ormelo::EncodingOptions&) {
  throw std::logic_error("D2 disagrees with the machine at u=1, code 011");
}

// Shared between a test and SecondCallFails, because the signature has no room for it. A test must
// set it to 0 before the run, or the failure comes at the wrong machine.
int optimumCalls = 0;
std::optional<ormelo::EncodingResult> SecondCallFails(const ormelo::Machine& machine,
                                                      const ormelo::EncodingOptions& options) {
  // The first machine gets a real optimum and the second one the failure, so a batch can be
  // watched stopping part way.
  if (++optimumCalls == 2) return FailingSelfCheck(machine, options);
  return ormelo::FindOptimum(machine, options);
}

std::optional<ormelo::EncodingResult> UnreadableEquation(const ormelo::Machine& machine,
                                                         const ormelo::EncodingOptions& options) {
  // Takes a real result and changes just the variable count of its first function. The search has
  // then succeeded, and the trouble shows up later, when the result is written out.
  std::optional<ormelo::EncodingResult> optimum = ormelo::FindOptimum(machine, options);
  if (optimum) optimum->nextState[0].variables = 9;  // a cover of another machine
  return optimum;
}

// What RecordOptions last received. It keeps its value between runs, so a test clears it before
// each one and reads it after.
ormelo::EncodingOptions lastOptions;
std::optional<ormelo::EncodingResult> RecordOptions(const ormelo::Machine& machine,
                                                    const ormelo::EncodingOptions& options) {
  lastOptions = options;
  return ormelo::FindOptimum(machine, options);
}

// The search options given reach the search: threads, effort, time limit.
TEST(CliTest, SearchOptionsReachTheSearch) {
  struct Case {
    std::vector<std::string> args;
    int32_t threads;
    int64_t effort;
    double seconds;
  };
  // Covers the spellings of each option: separate value, joined value and equals sign. With no
  // option given, the thread count and the time limit arrive as 0 and the effort as its default.
  const Case cases[] = {
      {{}, 0, ormelo::kDefaultEffort, 0},
      {{"-j", "3", "--effort", "17"}, 3, 17, 0},
      {{"-j7", "--time-limit", "2.5"}, 7, ormelo::kDefaultEffort, 2.5},
      {{"--jobs=5", "--effort=123456789"}, 5, 123456789, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The optimum is asked for in each case, because options such as -j reach nothing that can be
    // observed here unless the search for the optimum is called.
    for (const char* a : {"--optimum", "--cells", kExampleCells}) args.push_back(a);
    std::ostringstream out, err;
    lastOptions = {};
    // No case expects -1, so a run that never called RecordOptions fails. Left at the cleared
    // value, the first case, which expects 0, might pass without a call.
    lastOptions.threads = -1;
    ASSERT_EQ(ormelo::RunSolve(args, out, err, &RecordOptions), 0) << err.str();
    EXPECT_EQ(lastOptions.threads, c.threads);
    EXPECT_EQ(lastOptions.effort, c.effort);
    // Comparing doubles for equality holds here, since 0 and 2.5 both have an exact binary form.
    EXPECT_EQ(lastOptions.timeLimitSeconds, c.seconds);
  }
  // An effort of 0 or one that is not a number is a usage error, so it must be turned away with
  // exit code 2 before a search starts.
  EXPECT_EQ(Solve({"--effort", "0", "--cells", kExampleCells}).exitCode, 2);
  EXPECT_EQ(Solve({"--effort", "x", "--cells", kExampleCells}).exitCode, 2);
}

// An export that cannot be written from what the optimum gave is a defect,
// not a usage error.
TEST(CliTest, ExportDefectIsAnInternalError) {
  for (const std::string format : {"blif", "verilog"}) {
    // Calls the program's main function within the test, with string streams for its output,
    // because a replaced search cannot be handed to the separate binary.
    std::ostringstream out, err;
    const int status = ormelo::RunSolve({"--optimum", "--export", format, "--cells", kExampleCells},
                                        out, err, &UnreadableEquation);
    EXPECT_EQ(status, ormelo::kExitInternal) << err.str();
    // The export goes to standard output in this run, so a half-written file would show up here.
    // It has to be complete before its first byte is printed.
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str().rfind("ormelo-solve: internal error: ", 0), 0u) << err.str();
    EXPECT_EQ(Lines(err.str()).size(), 1u) << err.str();
  }
}

// A result that failed its own check is a defect: nothing of it is printed.
TEST(CliTest, FailedSelfCheckPrintsNoResult) {
  // Tried in text and in JSON, since the solutions of the catalogue are already known when the
  // optimum fails and neither form may print them.
  for (const std::string mode : {"--optimum", "--json"}) {
    std::ostringstream out, err;
    const int status = ormelo::RunSolve({"--flip-flops=t", mode, "--cells", kExampleCells}, out,
                                        err, &FailingSelfCheck);
    EXPECT_EQ(status, ormelo::kExitInternal);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "ormelo-solve: internal error: the optimum failed its own check, so it is not "
              "printed (D2 disagrees with the machine at u=1, code 011)\n");
  }
  // In a batch the machines before it stand; the run stops there.
  const TempFile batch(std::string(kNoSolutionCells) + "\n\n" + kExampleCells + "\n" + kWorstCells +
                       "\n");
  std::ostringstream out, err;
  optimumCalls = 0;
  EXPECT_EQ(ormelo::RunSolve({"--optimum", "--batch", batch.name()}, out, err, &SecondCallFails),
            ormelo::kExitInternal);
  // The first machine's result must be on the output already, its optimum included, although the
  // run as a whole fails.
  EXPECT_EQ(out.str().rfind(
                "line 1\nNo solution found within current pattern table limits\n\noptimum  D", 0),
            0u);
  // The failing machine leaves no heading behind. The next check finds its line number in the
  // error instead.
  EXPECT_EQ(out.str().find("line 3"), std::string::npos);
  EXPECT_EQ(err.str().rfind("ormelo-solve: line 3: internal error: ", 0), 0u) << err.str();
}

// Random machines through one batch: each solution's literal count is that
// of its equations, and its mended flags are the search's, D1..D3 in order.
TEST(CliTest, LiteralsAndMendedFlagsOnRandomMachines) {
  // A fixed seed, so the counts of both kinds of equation required at the end do not depend on
  // luck.
  std::mt19937 random(20261218u);
  std::vector<std::string> machines;
  while (machines.size() < 60) {
    // Six or seven states, which leaves the last one or two columns empty as the cell list needs.
    // A used cell is left empty about once in ten, so unspecified transitions occur too.
    const int n = 6 + static_cast<int>(random() % 2);
    std::string cells;
    for (int i = 0; i < 16; ++i) {
      if (i) cells += ',';
      const bool used = i % 8 < n;
      if (used && random() % 10 != 0)
        cells += static_cast<char>('A' + random() % static_cast<unsigned>(n));
    }
    machines.push_back(cells);
  }
  std::string content;
  for (const std::string& m : machines) content += m + "\n";
  const TempFile batch(content);
  const RunResult json = Solve({"--json", "--batch", batch.name()});
  // A random machine may be refused, and one refused line makes the whole batch exit with 1. Codes
  // above that would mean an error.
  ASSERT_LE(json.exitCode, 1) << json.err;
  const std::vector<std::string> objects = Lines(json.out);
  // One JSON object per line and per machine, so the index k below finds the same machine in both
  // lists.
  ASSERT_EQ(objects.size(), machines.size());

  auto ws = std::make_unique<ormelo::SearchState>();
  int mended = 0, kept = 0, rebuiltMarks = 0;
  for (size_t k = 0; k < machines.size(); ++k) {
    SCOPED_TRACE(machines[k]);
    const Json j = ParseJson(objects[k]);
    EXPECT_EQ(j["line"].Int(), static_cast<int>(k) + 1);
    ormelo::NullSink sink;
    ormelo::SearchHost host;
    std::string message;
    ws->TempoTrace = true;
    // Runs the same search directly through the library, which gives the stored equations and
    // flags to hold against what the tool printed.
    const auto outcome =
        ormelo::StartSearch(*ws, *ormelo::CellsFromList(machines[k]), sink, host, message);
    // A refused machine counts as having no solutions. Taking SolutionCount regardless could pick
    // up what an earlier machine left, since the one SearchState serves them all.
    const int count = outcome == ormelo::StartOutcome::Searched ? ws->SolutionCount : 0;
    ASSERT_EQ(static_cast<int>(j["solutions"].items.size()), count);
    for (int i = 0; i < count; ++i) {
      const Json& s = j["solutions"][static_cast<size_t>(i)];
      int literals = 0;
      for (size_t e = 0; e < 3; ++e) {
        EXPECT_EQ(s["equations"][e].text, ws->SolutionEquations[i][e]);
        literals += CountLiterals(s["equations"][e].text);
        ASSERT_EQ(s["mended"][e].kind, Json::Bool);
        // Bit 1 stands for D1, bit 2 for D2 and bit 3 for D3, and bit 0 is not looked at. A value
        // of 10, binary 1010, would mark D1 and D3.
        const bool flag = (ws->SolutionMended[i] >> (e + 1)) & 1;
        EXPECT_EQ(s["mended"][e].boolean, flag) << "solution " << i + 1 << ", D" << e + 1;
        (flag ? mended : kept) += 1;
      }
      EXPECT_EQ(s["literals"].Int(), literals) << "solution " << i + 1;
    }
  }
  // The sample is worth something only if it holds both kinds.
  EXPECT_GT(mended, 10);
  EXPECT_GT(kept, 10);

  // The text form marks exactly the same equations.
  const RunResult text = Solve({"--batch", batch.name()});
  for (const std::string& line : Lines(text.out)) {
    // The mark has 11 characters and must end the line. The length is tested first because the
    // subtraction would wrap around for a shorter line.
    if (line.size() > 11 && line.compare(line.size() - 11, 11, "  (rebuilt)") == 0) ++rebuiltMarks;
  }
  // Both outputs come from the same batch, so the marks in the text must add up to the flags
  // counted in the JSON.
  EXPECT_EQ(rebuiltMarks, mended);
}

TEST(CliTest, BatchKeepsOrderAndGoesOnPastRefusedLines) {
  const std::vector<std::string> lines = {
      "# a sweep",
      kExampleCells,
      "",
      "B,C,D,E,A,,,,C,D,E,A,B,,,",  // five states: refused
      "E,E,B,F,A,D,A",              // not a 16-cell list
      std::string(kWorstCells) + "\r",
      "  # an indented comment",
      kNoSolutionCells,
      "E,E,B,F,A,D,,,C,E,D,B,F,G,A,",  // six and seven letters: refused
      kExampleCells,                   // the last line has no line end
  };
  std::string content;
  for (size_t i = 0; i < lines.size(); ++i)
    content += lines[i] + (i + 1 < lines.size() ? "\n" : "");
  // The last line has no line end on purpose; a reader that waits for one would lose the final
  // machine.
  const TempFile batch(content);
  const std::vector<int> numbers = {2, 4, 5, 6, 8, 9, 10};

  // Each result is what the machine gives alone, under its line number.
  std::string expected;
  for (int n : numbers) {
    std::string cells = lines[static_cast<size_t>(n - 1)];
    // The carriage return belongs to the line end and not to the last cell. It is taken off here
    // so that the single run gets the bare cell list.
    if (cells.back() == '\r') cells.pop_back();
    // A blank line stands between results, with none before the first.
    if (!expected.empty()) expected += '\n';
    expected += "line ";
    expected += std::to_string(n);
    expected += '\n';
    expected += n == 5 ? "needs 16 comma-separated fields, got 7\n" : Solve({"--cells", cells}).out;
  }
  const RunResult text = Solve({"--batch", batch.name()});
  // One refused line is enough for exit code 1, even though the lines after it were searched.
  // Nothing goes to standard error, since each refusal stands under its own line number.
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_EQ(text.err, "");
  EXPECT_EQ(text.out, expected);

  const RunResult json = Solve({"--batch", batch.name(), "--json"});
  EXPECT_EQ(json.exitCode, 1);
  const std::vector<std::string> objects = Lines(json.out);
  ASSERT_EQ(objects.size(), numbers.size());
  const std::vector<std::string> statuses = {"searched", "too_few", "error",   "searched",
                                             "searched", "invalid", "searched"};
  for (size_t k = 0; k < objects.size(); ++k) {
    SCOPED_TRACE(objects[k]);
    Json j = ParseJson(objects[k]);
    // Besides its value, the place of the key is fixed: it comes first in the object. The removal
    // further down depends on that.
    ASSERT_EQ(j.order.front(), "line");
    EXPECT_EQ(j["line"].Int(), numbers[k]);
    EXPECT_EQ(j["status"].text, statuses[k]);
    if (statuses[k] == "error") {
      EXPECT_EQ(j["error"].text, "needs 16 comma-separated fields, got 7");
      EXPECT_TRUE(j["solutions"].items.empty());
      // This line holds no complete cell list, so there is no single run to compare it with.
      continue;
    }
    std::string cells = lines[static_cast<size_t>(numbers[k] - 1)];
    if (cells.back() == '\r') cells.pop_back();
    // The line number is the one difference from a single run. It has to leave both the map and
    // the key order, since an object keeps the two side by side.
    j.fields.erase("line");
    j.order.erase(j.order.begin());
    EXPECT_TRUE(SameJson(j, ParseJson(Solve({"--json", "--cells", cells}).out)));
  }

  // Every line searched: exit 0, standard input works, the optimum rides along.
  const RunResult searched = Solve({"--batch", "-", "--json", "--reset", "B"},
                                   std::string(kNoSolutionCells) + "\n" + kExampleCells + "\n");
  EXPECT_EQ(searched.exitCode, 0) << searched.err;
  const std::vector<std::string> two = Lines(searched.out);
  ASSERT_EQ(two.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    const Json j = ParseJson(two[k]);
    EXPECT_EQ(j["line"].Int(), static_cast<int>(k) + 1);
    // Both machines have a state B, so the reset applies to each line of the batch and gives it
    // the zero code.
    EXPECT_EQ(j["optimum"]["codes"]["B"].text, "000");
  }
  // A reset state beyond a line's states refuses that line only.
  const RunResult beyond = Solve({"--batch", "-", "--reset", "G"},
                                 std::string(kNoSolutionCells) + "\n" + kExampleCells + "\n");
  // The first machine has six states, A to F, so G is unknown to it; the example has seven and is
  // searched. The exit code is that of a batch with a refused line.
  EXPECT_EQ(beyond.exitCode, 1);
  EXPECT_EQ(beyond.out.rfind("line 1\nreset state G is not a state of this table (6 "
                             "states)\n\nline 2\n5 solutions found\n",
                             0),
            0u)
      << beyond.out;
  // Nothing in the file: nothing to do, nothing refused.
  const RunResult empty = Solve({"--batch", "-"}, "# only comments\n\n");
  // A batch without a machine is a success with empty output, not an error about a missing table.
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.out, "");
}

// Output that cannot be written, input that cannot be read, and input whose
// quote in an error would be huge: always exit 2 and one short line.
TEST(CliTest, BrokenStreamsAndHugeQuotes) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string input;
    Redirect in;
    Redirect out;
    std::string errorPart;
  };
  std::vector<Case> cases;
  auto add = [&cases](std::string name, std::vector<std::string> args, std::string input,
                      Redirect in, Redirect out, std::string errorPart) {
    cases.push_back({std::move(name), std::move(args), std::move(input), std::move(in),
                     std::move(out), std::move(errorPart)});
  };
  // A megabyte without a line break reads as a single line. The error may quote just the start of
  // it, and each NUL takes four characters when escaped.
  const std::string nulBytes(1 << 20, '\0');
  const TempFile nulFile(nulBytes);
  add("a megabyte of NUL bytes", {nulFile.name()}, "", Redirect(), Redirect(),
      ":1: expected 'STATE NEXT0 NEXT1', got '\\x00\\x00");
  add("the same through standard input", {"-"}, nulBytes, Redirect(), Redirect(),
      "<stdin>:1: expected");
  add("a long state name", {"-"}, std::string(100000, 'Q') + " A B\n", Redirect(), Redirect(),
      "got 'QQQQ");
  // Windows caps a command line at 32767 characters.
  add("a long unknown option", {"--" + std::string(30000, 'z')}, "", Redirect(), Redirect(),
      "unknown option '--zzz");
#ifndef _WIN32
  // Writes to this device fail as they would on a full disk. The program has to notice that and
  // exit with 2, where an unchecked stream would lose the output and still report success.
  const Redirect full = Redirect::File("/dev/full");
  // Three kinds of output: the help text, a result in text and a batch in JSON. The cell list
  // given as input matters to the batch alone, which reads it as its one line.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               {"--cells", kExampleCells},
                                               {"--json", "--batch", "-"}}) {
    add("full disk: " + args[0], args, kExampleCells, Redirect(), full, "cannot write the output");
    add("closed output: " + args[0], args, kExampleCells, Redirect(), Redirect::None(),
        "cannot write the output");
  }
  const std::string unreadable = "cannot read '<stdin>': ";
  // Started without a standard input at all. A failed read must not pass for an empty table or an
  // empty batch, which would be reported in another way.
  add("closed input", {"-"}, "", Redirect::None(), Redirect(), unreadable);
  add("closed batch input", {"--batch", "-"}, "", Redirect::None(), Redirect(), unreadable);
  add("input is a directory", {"-"}, "", Redirect::File(ormelo::test::TempDirectory().string()),
      Redirect(), unreadable);
#endif
#ifdef __linux__
  // Opened by the spawning process, whose memory at address 0 is unmapped:
  // reading fails with EIO.
  add("input gives EIO", {"-"}, "", Redirect::File("/proc/self/mem"), Redirect(), unreadable);
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Solve(c.args, c.input, c.in, c.out);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    // The bound holds even for the option of 30000 characters, so a message cannot grow with what
    // it quotes.
    EXPECT_LT(run.err.size(), 200u) << run.err;
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
  }
}

}  // namespace

// ---- KISS2 machines and exports ----

TEST(CliTest, Kiss2NamesAreShownAndMapped) {
  // A machine with seven named states and one input, so the catalogue takes it under letters. The
  // output has to show which letter stands for which name.
  const std::string path = DataPath("detector.kiss2");
  const RunResult text = Solve({path});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  const std::vector<std::string> lines = Lines(text.out);
  ASSERT_GE(lines.size(), 12u);
  // The line with the mapping comes right after the count of solutions and pushes the rest down by
  // one, compared with the positions in TextOutputOfExample.
  EXPECT_EQ(lines[1], "states  A = idle, B = s1, C = s11, D = s110, E = s1101, F = wait, G = done");
  EXPECT_EQ(lines[4], "  state  x1x2x3");
  // Names longer than one letter are padded to a common width, so the codes line up. Nine
  // characters cover the indent, the name and its padding.
  EXPECT_EQ(lines[5].substr(0, 9), "  idle   ");
  EXPECT_EQ(lines[11].substr(0, 9), "  done   ");

  // --kiss2 reads standard input the same way.
  EXPECT_EQ(Solve({"--kiss2", "-"}, Slurp(path)).out, text.out);

  const RunResult json = Solve({"--json", path});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const Json j = ParseJson(json.out);
  EXPECT_EQ(j["nstates"].Int(), 7);
  EXPECT_EQ(j["states"].order, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G"}));
  EXPECT_EQ(j["states"]["A"].text, "idle");
  EXPECT_EQ(j["states"]["G"].text, "done");
  // A typed table has no names of its own, so the map is null there and not a list of letters onto
  // themselves.
  EXPECT_EQ(ParseJson(Solve({"--json", "--cells", kExampleCells}).out)["states"].kind, Json::Null);

  // This machine has two outputs, so the optimum adds an equation for each, named Z1 and Z2 after
  // the equations of the flip-flops.
  const Json optimum = ParseJson(Solve({"--json", "--optimum", path}).out)["optimum"];
  ASSERT_EQ(optimum["outputs"].items.size(), 2u);
  EXPECT_EQ(optimum["outputs"][0].text.rfind("Z1 = ", 0), 0u);
  EXPECT_EQ(optimum["outputs"][1].text.rfind("Z2 = ", 0), 0u);
  const RunResult optimumText = Solve({"--optimum", path});
  EXPECT_NE(optimumText.out.find("\n  " + optimum["outputs"][1].text + "\n"), std::string::npos)
      << optimumText.out;
}

TEST(CliTest, Kiss2ResetTakesANameOrTheFilesState) {
  const std::string path = DataPath("odd_names.kiss2");  // .r end
  // --reset stands last here and has no value, which means the reset state that the file itself
  // names, in this case "end".
  const RunResult fromFile = Solve({"--json", path, "--reset"});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  const Json optimum = ParseJson(fromFile.out)["optimum"];
  // Codes are keyed by the file's own names.
  EXPECT_EQ(optimum["codes"]["end"].text, "000");
  EXPECT_EQ(optimum["outputs"].kind, Json::Array);
  // With the path right after it, --reset must still take the file's state and leave the path to
  // be the input. The same output as before shows that the order makes no difference.
  EXPECT_EQ(Solve({"--json", "--reset", path}).out, fromFile.out);

  // The state is named as the file spells it, punctuation included, and gets the zero code in
  // place of the file's own reset state.
  const RunResult named = Solve({"--json", "--reset", "a;b", path});
  ASSERT_EQ(named.exitCode, 0) << named.err;
  EXPECT_EQ(ParseJson(named.out)["optimum"]["codes"]["a;b"].text, "000");
}

TEST(CliTest, Kiss2Refusals) {
  // Six states and one input but no .r line, so the catalogue can search it while a bare --reset
  // has nothing to take.
  TempFile noReset("0 a b\n1 a c\n0 b d\n1 b e\n- c f\n- d a\n- e a\n- f a\n");
  TempFile conflict("0 a b\n1 a c\n0 a c\n");
  struct Case {
    std::vector<std::string> args;
    std::string errorPart;
  };
  // Mostly options that contradict each other or lack something they need. Solution 33 is refused
  // whatever the machine, while 99 without an export is refused with the number of solutions that
  // this search stored.
  std::vector<Case> cases = {
      {{"--kiss2", conflict.name()},
       conflict.name() + ":3: state 'a' with input 0 goes to 'c' here but to 'b' on line 1"},
      {{"--kiss2", noReset.name(), "--reset"}, "takes the .r state, and the machine has none"},
      {{"--kiss2", noReset.name(), "--reset", "g"}, "'g' is not a state of the machine"},
      {{"--cells", kExampleCells, "--reset"}, "--reset without a state name"},
      {{"--kiss2", "--cells", kExampleCells}, "--kiss2 reads a file"},
      {{"--kiss2", noReset.name(), "--export", "vhdl"},
       "--export takes kiss2, blif, verilog or dot"},
      {{"--kiss2", noReset.name(), "--export", "blif", "--solution", "33"},
       "there is no solution 33"},
      {{"--kiss2", noReset.name(), "--export", "blif", "--solution", "0"}, "--solution takes"},
      {{"--kiss2", noReset.name(), "--export", "blif", "--solution", "2", "--optimum"}, "give one"},
      {{"--kiss2", noReset.name(), "--solution", "99"},
       "there is no solution 99 (the search stored 32)"},
      {{"--kiss2", noReset.name(), "--output", "x.v"}, "--output needs --export"},
      {{"--batch", noReset.name(), "--export", "blif"},
       "--export writes one machine, not a --batch"},
      {{"--kiss2", noReset.name(), "--export", "blif", "--json"}, "give --output FILE"},
  };
  // Beyond what any machine may have, the error names the limit.
  std::string states;
  // The loop runs to 256 inclusive and names s0 to s257, which is 258 states and so past the limit
  // of 256.
  for (int s = 0; s <= 256; ++s)
    states += "0 s" + std::to_string(s) + " s" + std::to_string(s + 1) + "\n";
  // One input and one output above the limits of 32 and 64 follow as well. Each file is complete
  // otherwise, so the limit is what the error is about.
  const TempFile manyStates(states);
  const TempFile manyInputs(".i 33\n" + std::string(33, '0') + " a a\n");
  const TempFile manyOutputs(".o 65\n0 a a " + std::string(65, '0') + "\n");
  cases.push_back({{"--kiss2", manyStates.name()}, "more than 256 states"});
  cases.push_back({{"--kiss2", manyInputs.name()}, "1 to 32 inputs, got '.i 33'"});
  cases.push_back({{"--kiss2", manyOutputs.name()}, "at most 64 outputs, got '.o 65'"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errorPart);
    const RunResult run = Solve(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(c.errorPart), std::string::npos) << run.err;
  }
}

TEST(CliTest, ExportGoesToStandardOutputOrWholeToAFile) {
  const std::string path = DataPath("detector.kiss2");
  // Asks for the second solution. The check below that the export without --solution differs shows
  // that the number is not ignored.
  const RunResult verilog = Solve({path, "--export", "verilog", "--solution", "2"});
  ASSERT_EQ(verilog.exitCode, 0) << verilog.err;
  EXPECT_EQ(verilog.out.rfind("module detector (\n", 0), 0u) << verilog.out;
  EXPECT_NE(verilog.out.find("{x1, x2, x3} <= S_idle;"), std::string::npos);
  EXPECT_NE(Solve({path, "--export", "verilog"}).out, verilog.out);

  // The file exists with other content, so the export has to replace it and not be appended or
  // refused.
  TempFile target("old content\n");
  const RunResult toFile = Solve({path, "--export", "blif", "--output", target.name()});
  ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
  EXPECT_EQ(toFile.out, Solve({path}).out);  // the results, as without --export
  // The file must hold just what the export prints on standard output, byte for byte.
  EXPECT_EQ(Slurp(target.name()), Solve({path, "--export", "blif"}).out);

  // An export that fails leaves the file as it was and prints nothing.
  std::ofstream(target.name(), std::ios::binary) << "old content\n";
  // This search has no solution 30, and that is found before the target is touched. Opening the
  // file first would have emptied it.
  const RunResult missing =
      Solve({path, "--export", "blif", "--solution", "30", "--output", target.name()});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(Slurp(target.name()), "old content\n");
  // The folder does not exist, so writing fails at the very end of the work. The results must not
  // be printed even then, since the run as a whole failed.
  const RunResult noFolder =
      Solve({path, "--export", "blif", "--output", "/nonexistent/dir/x.blif"});
  EXPECT_EQ(noFolder.exitCode, 2);
  EXPECT_EQ(noFolder.out, "");
  EXPECT_NE(noFolder.err.find("cannot write '/nonexistent/dir/x.blif'"), std::string::npos)
      << noFolder.err;
}

// The reset state of the file, not state A, is what rst and the latches'
// initial values load, unless --reset names another.
TEST(CliTest, ExportStartsFromTheFilesResetState) {
  // A .r before the lines would make s11 state A; after them it is C.
  std::string machine = Slurp(DataPath("detector.kiss2"));
  // Removes the eight characters of ".r idle" with its line end, and the next line puts a reset to
  // s11 before the end mark. If the data file changed and the text were not found, both calls
  // would throw.
  machine.erase(machine.find(".r idle\n"), 8);
  machine.replace(machine.find(".e\n"), 3, ".r s11\n.e\n");
  const TempFile file(machine);
  const RunResult json = Solve({"--kiss2", file.name(), "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // The export uses the first solution when no number is given, so the code to expect is taken
  // from there.
  const std::string code = ParseJson(json.out)["solutions"][0]["codes"]["s11"].text;
  // The loop over the latches reads the code by index, so its length has to be right before that.
  ASSERT_EQ(code.size(), 3u) << json.out;
  const RunResult verilog = Solve({"--kiss2", file.name(), "--export", "verilog"});
  EXPECT_NE(verilog.out.find("{x1, x2, x3} <= S_s11;"), std::string::npos) << verilog.out;
  const RunResult blif = Solve({"--kiss2", file.name(), "--export", "blif"});
  for (size_t v = 1; v <= 3; ++v) {
    // The last field of a latch line is its value at the start. For a code of 011 the three
    // latches must end in 0, 1 and 1.
    const std::string latch =
        ".latch D" + std::to_string(v) + " x" + std::to_string(v) + " re clk " + code[v - 1] + "\n";
    EXPECT_NE(blif.out.find(latch), std::string::npos) << latch << blif.out;
  }
  // A reset named on the command line takes the place of the one in the file.
  const RunResult named = Solve({"--kiss2", file.name(), "--export", "verilog", "--reset", "s1"});
  EXPECT_NE(named.out.find("{x1, x2, x3} <= S_s1;"), std::string::npos) << named.out;
}

// --output never replaces a file the run reads, by whatever name.
TEST(CliTest, OutputOntoTheInputIsRefused) {
  const TempFile machine(Slurp(DataPath("detector.kiss2")));
  const TempFile table("A E C\nB E E\nC B D\nD F B\nE A F\nF D G\nG A A\n");
  // input points to the file that has to survive, which is not always named in the arguments: one
  // case reads it through standard input.
  struct Case {
    std::vector<std::string> args;
    Redirect stdinFrom;
    const TempFile* input;
  };
  // The first and third cases repeat the input path as the target. The second hands the file over
  // as standard input, where no name can be compared, so the tool must recognise the file itself.
  std::vector<Case> cases = {
      {{"--kiss2", machine.name(), "--export", "verilog", "--output", machine.name()},
       {},
       &machine},
      {{"--kiss2", "-", "--export", "blif", "--output", machine.name()},
       Redirect::File(machine.name()),
       &machine},
      {{table.name(), "--export", "kiss2", "--output", table.name()}, {}, &table},
  };
#ifndef _WIN32
  // A link has a path of its own but leads to the same file. Comparing path texts would miss it
  // and overwrite the machine.
  const std::filesystem::path link = ormelo::test::TempDirectory() / "link.kiss2";
  std::filesystem::create_symlink(machine.path(), link);
  cases.push_back(
      {{"--kiss2", machine.name(), "--export", "blif", "--output", link.string()}, {}, &machine});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    // Read before the run, so the last check can show that not a byte has changed, even though the
    // refusal was reported.
    const std::string before = Slurp(c.input->name());
    const RunResult run = Solve(c.args, "", c.stdinFrom);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("is the input file"), std::string::npos) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(Slurp(c.input->name()), before);
  }
#ifndef _WIN32
  // The temporary folder is shared, so the link is taken away for the tests that come after.
  std::filesystem::remove(link);
#endif
}

// The file standard output or error already is gets the export through that
// stream: what was there before and what is printed after both stay.
TEST(CliTest, OutputIntoTheOpenStandardStreams) {
  const std::string path = DataPath("detector.kiss2");
  // Three separate runs give the pieces, the export, the results and the warnings, from which the
  // expected content of each stream is put together.
  const std::string exported = Solve({path, "--export", "blif"}).out;
  const RunResult plain = Solve({path});
  const std::string results = plain.out;
  const std::string warnings = plain.err;  // the file's own, on standard error first
  ASSERT_FALSE(exported.empty());

  // '-' is standard output, not a file of that name.
  ormelo::test::ProcessRequest dash{
      ORMELO_SOLVE, {path, "--export", "blif", "--output", "-"}, "", {}, {}};
  // Runs in the temporary folder, so a tool that took the dash for a file name would leave that
  // file where the check below looks for it.
  dash.directory = ormelo::test::TempDirectory().string();
  const RunResult toDash = ormelo::test::RunProcess(dash);
  EXPECT_EQ(toDash.exitCode, 0) << toDash.err;
  // The export comes first and the results follow, both on the one stream.
  EXPECT_EQ(toDash.out, exported + results);
  EXPECT_FALSE(std::filesystem::exists(ormelo::test::TempDirectory() / "-"));

#ifndef _WIN32
  const TempFile log;
  struct Case {
    std::string target;
    std::string redirect;
    std::string log;  // what the file holds after the run
    std::string out;  // what is left on the captured standard output
  };
  // Standard output by its device name, standard error by its device name, and last the log file
  // by its own name while standard output is already appending to it. In the second case the
  // warnings come before the export, and the results stay on the captured output.
  const Case cases[] = {
      {"/dev/stdout", ">>", "earlier\n" + exported + results, ""},
      {"/dev/stderr", "2>>", "earlier\n" + warnings + exported, results},
      {log.name(), ">>", "earlier\n" + exported + results, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.redirect);
    // Each case starts from the same single line. If it is missing afterwards, the tool opened the
    // file afresh and cut it.
    std::ofstream(log.name(), std::ios::binary) << "earlier\n";
    // The shell is needed for the append redirection. $0 is the program, $1 the machine, $2 the
    // target and $3 the log; exec replaces the shell, so the exit code is the program's own.
    const std::string script =
        "exec \"$0\" \"$1\" --export blif --output \"$2\" " + c.redirect + " \"$3\"";
    const RunResult run = ormelo::test::RunProcess(
        {"/bin/sh", {"-c", script, ORMELO_SOLVE, path, c.target, log.name()}, "", {}, {}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Slurp(log.name()), c.log);
    EXPECT_EQ(run.out, c.out);
  }
#endif
}

// ---- machines beyond the catalogue ----

// Whether the cube, a PLA input part such as "1-0", holds at the point
// over as many variables (the first the top bit).
bool CubeHolds(const std::string& cube, uint64_t point) {
  const size_t n = cube.size();
  for (size_t v = 0; v < n; ++v) {
    // The first character belongs to the top bit. The cube "1-0" holds at 4 and 6, binary 100 and
    // 110, and fails at 5, where the last bit is 1.
    const bool bit = (point >> (n - 1 - v)) & 1;
    // Only a 1 or a 0 can rule the point out. A dash fits both values, so a cube of dashes holds
    // everywhere.
    if ((cube[v] == '1' && !bit) || (cube[v] == '0' && bit)) return false;
  }
  return true;
}

// An empty list is the constant 0, since there is no cube to hold. That is how a function with no
// products comes out.
bool SumHolds(const Json& cubes, uint64_t point) {
  for (const Json& cube : cubes.items)
    if (CubeHolds(cube.text, point)) return true;
  return false;
}

// Reads with the wide limits of the model and not those of the catalogue, so machines with several
// inputs or many states load too.
ormelo::Machine MachineFromFile(const std::string& path) {
  return ormelo::ReadKiss2File(path, ormelo::kKiss2ModelLimits).machine;
}

// The optimum's cubes and its shared cover, evaluated here point by point,
// must give every next state and cared output of the machine, with codes
// keyed by the state names; the literals are the cubes' own.
void ExpectCubesImplement(const Json& optimum, const ormelo::Machine& m,
                          const std::vector<std::string>& names) {
  ASSERT_EQ(optimum.kind, Json::Object);
  const Json& cubes = optimum["cubes"];
  const int inputs = m.inputCount;
  // The variables are the inputs followed by the code bits, so the code width is what is left. Two
  // inputs and four variables give two bits.
  const int bits = static_cast<int>(cubes["variables"].items.size()) - inputs;
  ASSERT_GE(bits, 1);
  for (int i = 0; i < inputs; ++i) {
    // A single input is plain "u", while several are numbered from u1.
    std::string name = "u";
    if (inputs > 1) name += std::to_string(i + 1);
    EXPECT_EQ(cubes["variables"][static_cast<size_t>(i)].text, name);
  }
  std::vector<uint64_t> code;
  // The codes have to be listed under the names and in the order of the machine's states, because
  // the loop below pairs code number s with state number s.
  ASSERT_EQ(optimum["codes"].order, names);
  for (const std::string& name : names) {
    const std::string text = optimum["codes"][name].text;
    ASSERT_EQ(static_cast<int>(text.size()), bits) << name;
    code.push_back(static_cast<uint64_t>(CodeNumber(text)));
    EXPECT_EQ(std::count(code.begin(), code.end(), code.back()), 1) << "code of " << name;
  }
  const std::string kind = optimum["flip_flops"].text;
  // Builds the expected list of functions: the flip-flop inputs bit by bit, with J and K side by
  // side, then the outputs Z1 onwards. The indices used when the values are checked follow this
  // order.
  std::vector<std::string> functions;
  for (int v = 1; v <= bits; ++v) {
    const auto named = [v](char letter) {
      return std::string(1, letter).append(std::to_string(v));
    };
    if (kind == "jk") {
      functions.insert(functions.end(), {named('J'), named('K')});
    } else {
      functions.push_back(named(kind == "t" ? 'T' : 'D'));
    }
  }
  for (int k = 1; k <= m.outputCount; ++k)
    functions.push_back(std::string("Z").append(std::to_string(k)));
  // The cubes object starts with its list of variables, and the functions come after it in the
  // order just built.
  std::vector<std::string> shown = {"variables"};
  shown.insert(shown.end(), functions.begin(), functions.end());
  ASSERT_EQ(cubes.order, shown);
  std::vector<std::string> plaFunctions;
  for (const Json& f : optimum["pla"]["functions"].items) plaFunctions.push_back(f.text);
  ASSERT_EQ(plaFunctions, functions);
  const Json& rows = optimum["pla"]["rows"];
  // The reported number of terms is the number of shared rows, so the two cannot disagree.
  EXPECT_EQ(static_cast<int>(rows.items.size()), optimum["pla_terms"].Int());

  // A literal is a position that is not a dash, so "1-0" has 2. The sum runs over the functions'
  // own cubes, not the shared rows.
  int literals = 0;
  for (const std::string& f : functions)
    for (const Json& cube : cubes[f].items)
      literals +=
          static_cast<int>(cube.text.size() - std::count(cube.text.begin(), cube.text.end(), '-'));
  EXPECT_EQ(literals, optimum["literals"].Int());

  // Each function's value at a point, from its cubes and from the rows.
  const auto values = [&](uint64_t point, std::vector<bool>& single, std::vector<bool>& shared) {
    // Computes the functions twice at one point. The first vector comes from each function's own
    // cubes; the second is the or of the shared rows that hold there, where character f of a row's
    // second part says whether it feeds function f.
    single.assign(functions.size(), false);
    shared.assign(functions.size(), false);
    for (size_t f = 0; f < functions.size(); ++f) single[f] = SumHolds(cubes[functions[f]], point);
    for (const Json& row : rows.items) {
      if (!CubeHolds(row[0].text, point)) continue;
      for (size_t f = 0; f < functions.size(); ++f)
        shared[f] = shared[f] || row[1].text.at(f) == '1';
    }
  };
  std::mt19937 random(5);
  // Up to 10 inputs all points are tried, at most 1024 for each state. Beyond that, 1024 random
  // ones are taken, from a fixed seed, so a wide machine is sampled and not proven.
  const bool every = inputs <= 10;
  const uint32_t count = every ? 1u << inputs : 1024u;
  std::vector<bool> single, shared;
  for (int32_t s = 0; s < m.StateCount(); ++s) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t u = every ? i : static_cast<uint32_t>(random()) & ((1u << inputs) - 1);
      const ormelo::Response r = ormelo::ResponseAt(m, s, u);
      const uint64_t now = code[static_cast<size_t>(s)];
      // The input goes above the code bits, matching the order of the variables. Input 2 with code
      // 01 in two bits gives binary 1001, which is 9.
      const uint64_t point = (uint64_t{u} << bits) | now;
      values(point, single, shared);
      for (const std::vector<bool>* got : {&single, &shared}) {
        const std::vector<bool>& g = *got;
        SCOPED_TRACE(std::string(got == &single ? "cubes" : "pla") + ", state " +
                     names[static_cast<size_t>(s)] + ", input " + std::to_string(u));
        // Without a next state the flip-flop inputs are free at this point, but the outputs may
        // still be specified and are checked below.
        if (r.to != ormelo::kNoState) {
          const uint64_t next = code[static_cast<size_t>(r.to)];
          for (int v = 0; v < bits; ++v) {
            const bool was = (now >> (bits - 1 - v)) & 1;
            const bool want = (next >> (bits - 1 - v)) & 1;
            // The first function of bit v: with JK each bit takes two places, so bit 1 has J at
            // index 2 and K at index 3.
            const size_t at = static_cast<size_t>(kind == "jk" ? 2 * v : v);
            const bool became = kind == "d"   ? g[at]
                                : kind == "t" ? was != g[at]
                                              : (was ? !g[at + 1] : g[at]);
            ASSERT_EQ(became, want) << "x" << v + 1;
          }
        }
        for (int k = 0; k < m.outputCount; ++k) {
          // An output the machine leaves open here may take either value.
          if (!((r.outputCare >> k) & 1)) continue;
          // The outputs are the last functions in the list, so output k is counted from the end.
          // With three functions before two outputs, Z1 is at index 3 and Z2 at index 4.
          ASSERT_EQ(
              g[functions.size() - static_cast<size_t>(m.outputCount) + static_cast<size_t>(k)],
              ((r.outputValue >> k) & 1) != 0)
              << "Z" << k + 1;
        }
      }
    }
  }
}

// The sentence that takes the place of the solutions when a machine does not fit. The tests below
// expect it both in the text and in the JSON message.
const char* const kCatalogueLine = "catalogue: needs one input and 6 to 8 states";

// Every machine the catalogue does not take gets the optimum unasked, exit
// 0, and says so in one line; its codes are keyed by its own names.
TEST(CliTest, BeyondTheCatalogueTheOptimumRuns) {
  // One input but four states, below the six the catalogue needs. The .r line makes s the first
  // state, which gives the order s, a, b, c expected of the codes.
  const TempFile fourStates(
      "# 1011 detector\n.r s\n0 s s 0\n1 s a 0\n0 a b 0\n1 a a 0\n0 b s 0\n1 b c 0\n0 c b 0\n1 c a "
      "1\n");
  const std::vector<std::string> letters = {"A", "B", "C", "D", "E", "F", "G"};
  struct Case {
    std::string name;
    std::vector<std::string> args;
    ormelo::Machine machine;
    std::vector<std::string> names;  // the codes' keys
    std::string message;
    bool lettered;  // the "states" map of letters stays
    bool proven;
  };
  const ormelo::Machine twoInputs = MachineFromFile(DataPath("two_inputs.kiss2"));
  const ormelo::Machine detector = MachineFromFile(DataPath("detector.kiss2"));
  const ormelo::Machine ex6 = MachineFromFile(DataPath("ex6.kiss2"));
  // Each case leaves the catalogue for a reason of its own: more inputs, too few states, or a code
  // wider than three bits. The message tells the first two from the last. The letter map stays for
  // machines with one input read from a file.
  const std::vector<Case> cases = {
      {"two inputs",
       {DataPath("two_inputs.kiss2")},
       twoInputs,
       twoInputs.stateNames,
       kCatalogueLine,
       false,
       true},
      {"four states",
       {"--kiss2", fourStates.name()},
       MachineFromFile(fourStates.name()),
       {"s", "a", "b", "c"},
       kCatalogueLine,
       true,
       true},
      {"T flip-flops",
       {DataPath("two_inputs.kiss2"), "--flip-flops", "t"},
       twoInputs,
       twoInputs.stateNames,
       kCatalogueLine,
       false,
       true},
      {"JK and a reset",
       {DataPath("two_inputs.kiss2"), "--flip-flops", "jk", "--reset", "go"},
       twoInputs,
       twoInputs.stateNames,
       kCatalogueLine,
       false,
       true},
      {"four bits",
       {DataPath("detector.kiss2"), "--bits", "4"},
       detector,
       detector.stateNames,
       "catalogue: needs 3 code bits",
       true,
       true},
      {"typed table, four bits",
       {"--cells", kExampleCells, "--bits", "4"},
       ormelo::MachineFromCells(*ormelo::CellsFromList(kExampleCells)),
       letters,
       "catalogue: needs 3 code bits",
       false,
       true},
      {"five inputs, eight outputs",
       {DataPath("ex6.kiss2"), "-j", "2"},
       ex6,
       ex6.stateNames,
       kCatalogueLine,
       false,
       true},
      {"pla terms",
       {DataPath("two_inputs.kiss2"), "--cost", "pla-terms"},
       twoInputs,
       twoInputs.stateNames,
       kCatalogueLine,
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.push_back("--json");
    const RunResult json = Solve(args);
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const Json j = ParseJson(json.out);
    EXPECT_EQ(j["status"].text, "searched");
    EXPECT_EQ(j["message"].text, c.message);
    // The catalogue key is there with null, while the solutions key is missing. An empty list
    // would say that a search ran and found nothing.
    ASSERT_EQ(j.fields.count("catalogue"), 1u);
    EXPECT_EQ(j["catalogue"].kind, Json::Null);
    EXPECT_EQ(j.fields.count("solutions"), 0u);
    EXPECT_EQ(j["states"].kind, c.lettered && c.names != letters ? Json::Object : Json::Null);
    const Json& optimum = j["optimum"];
    ExpectCubesImplement(optimum, c.machine, c.names);
    EXPECT_EQ(optimum["proven"].boolean, c.proven);
    if (c.proven) {
      // Looks at the case's own arguments, where the cost is the last one. The local list has
      // --json after it by now.
      const bool pla = c.args.back() == "pla-terms";
      // A proven result has its bound equal to the figure it minimised, which is the number of
      // terms in one case and of literals in the others.
      EXPECT_EQ(optimum["lower_bound"].Int(), optimum[pla ? "pla_terms" : "literals"].Int());
    }
    EXPECT_EQ(optimum["exact_minimisation"].boolean, true);
    EXPECT_EQ(optimum["figure"].text, c.args.back() == "pla-terms" ? "pla-terms" : "literals");
    if (c.name == "JK and a reset") {
      EXPECT_EQ(optimum["codes"]["go"].text, "00");
    }

    // Takes --json off again, so the text run has the same options as the JSON run.
    args.pop_back();
    const RunResult text = Solve(args);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], c.message);
    const std::string kind = optimum["flip_flops"].text;
    // The header is built from the JSON values. Beyond the catalogue it also gives the shared
    // terms and the word "exact", which the block in OptimumOfEveryKind does not have.
    EXPECT_EQ(lines[2], "optimum  " +
                            std::string(kind == "jk"  ? "JK"
                                        : kind == "t" ? "T"
                                                      : "D") +
                            " flip-flops  literals " + std::to_string(optimum["literals"].Int()) +
                            "  products " + std::to_string(optimum["products"].Int()) +
                            "  pla-terms " + std::to_string(optimum["pla_terms"].Int()) +
                            "  exact");
    EXPECT_EQ(lines[3], c.proven ? "  proven optimal" : "  best found, not proven");
    for (const Json& e : optimum["equations"].items)
      EXPECT_NE(text.out.find("\n  " + e.text + "\n"), std::string::npos) << e.text;
  }
}

// A proven optimum does not depend on how many threads found it.
TEST(CliTest, ProvenResultIsTheSameOnAnyThreadCount) {
  for (const std::string name : {"two_inputs.kiss2", "ex6.kiss2"}) {
    SCOPED_TRACE(name);
    const RunResult one = Solve({DataPath(name), "--json", "-j", "1"});
    const RunResult four = Solve({DataPath(name), "--json", "-j4"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    // The comparison below means what the test says only for a finished search, so being proven is
    // checked first.
    EXPECT_TRUE(ParseJson(one.out)["optimum"]["proven"].boolean);
    EXPECT_EQ(four.out, one.out);
  }
}

// A search its effort stops gives its best, which still implements the
// machine, and a lower bound no greater, in text and JSON alike; the same
// bytes on any thread count.
TEST(SlowCliTest, EffortGivesTheBestFoundAndItsBound) {
  const ormelo::Machine bbsse = MachineFromFile(DataPath("bbsse.kiss2"));
  // So small an effort ends the search long before a proof, and it does so at the same point each
  // time. A time limit would not, and the byte comparisons below would fail.
  const RunResult json = Solve({DataPath("bbsse.kiss2"), "--effort", "8", "-j", "2", "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const Json optimum = ParseJson(json.out)["optimum"];
  EXPECT_FALSE(optimum["proven"].boolean);
  EXPECT_EQ(optimum["stopped_by"].text, "effort");
  ASSERT_EQ(optimum["lower_bound"].kind, Json::Number);
  EXPECT_GT(optimum["lower_bound"].Int(), 0);
  // The bound may equal the result, in which case the search just could not show that it was done.
  // It must not exceed it.
  EXPECT_LE(optimum["lower_bound"].Int(), optimum["literals"].Int());
  ExpectCubesImplement(optimum, bbsse, bbsse.stateNames);
  // The run above used two threads. The work is limited by effort and not by time, so other counts
  // must end with the very same bytes.
  for (const char* jobs : {"1", "3", "8"})
    EXPECT_EQ(Solve({DataPath("bbsse.kiss2"), "--effort", "8", "-j", jobs, "--json"}).out, json.out)
        << "-j " << jobs;

  const RunResult text = Solve({DataPath("bbsse.kiss2"), "--effort=8", "-j", "2"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  const std::vector<std::string> lines = Lines(text.out);
  ASSERT_GE(lines.size(), 4u);
  const std::string said = "  best found, not proven: lower bound ";
  ASSERT_EQ(lines[3].rfind(said, 0), 0u) << lines[3];
  // std::stoi stops at the first character that is not a digit, so whatever follows the number on
  // the line does no harm.
  EXPECT_EQ(std::stoi(lines[3].substr(said.size())), optimum["lower_bound"].Int());
  const size_t literals = lines[2].find("literals ");
  // The word and its space are 9 characters, so the number begins right after them.
  EXPECT_EQ(std::stoi(lines[2].substr(literals + 9)), optimum["literals"].Int());

  // Far beyond the branch and bound: the floors still bound it, and it is
  // still a machine, the same on any thread count.
  const ormelo::Machine s1 = MachineFromFile(DataPath("s1.kiss2"));
  // A larger machine with half the effort. Here the bound has to stay strictly below the result,
  // so this case cannot pass by having found the optimum.
  const RunResult large = Solve({DataPath("s1.kiss2"), "--effort", "4", "-j", "3", "--json"});
  ASSERT_EQ(large.exitCode, 0) << large.err;
  const Json best = ParseJson(large.out)["optimum"];
  EXPECT_FALSE(best["proven"].boolean);
  ASSERT_EQ(best["lower_bound"].kind, Json::Number);
  EXPECT_GT(best["lower_bound"].Int(), 0);
  EXPECT_LT(best["lower_bound"].Int(), best["literals"].Int());
  ExpectCubesImplement(best, s1, s1.stateNames);
  EXPECT_EQ(Solve({DataPath("s1.kiss2"), "--effort", "4", "-j", "1", "--json"}).out, large.out);
}

#ifndef _WIN32
// Ctrl-C stops the search as the time limit would: the best so far is
// printed whole, and the exit status says it was interrupted.
TEST(SlowCliTest, InterruptPrintsTheBestSoFar) {
  const char* const timeout = "/usr/bin/timeout";
  // The test sends its signal through this program, so without it there is nothing to run and the
  // test is skipped and not failed.
  if (!std::filesystem::exists(timeout)) GTEST_SKIP() << "no " << timeout;
  const ormelo::Machine bbsse = MachineFromFile(DataPath("bbsse.kiss2"));
  // --foreground: one signal, as Ctrl-C at a terminal sends; without it
  // timeout signals its whole group too, and the second is the one that
  // ends the program at once. SIGTERM is taken the same way.
  for (const auto& [signal, status] : {std::pair("INT", 130), std::pair("TERM", 143)}) {
    SCOPED_TRACE(signal);
    // Sends the signal after one second, while the search is still going. --preserve-status hands
    // on the exit status of the solver, where timeout would otherwise give its own.
    const RunResult run =
        ormelo::test::RunProcess({timeout,
                                  {"--foreground", "--preserve-status", "-s", signal, "1",
                                   ORMELO_SOLVE, DataPath("bbsse.kiss2"), "--json", "-j", "2"},
                                  "",
                                  {},
                                  {}});
    // By the usual convention the status is 128 plus the signal number: SIGINT is 2 and gives 130,
    // SIGTERM is 15 and gives 143.
    EXPECT_EQ(run.exitCode, status) << run.err;
    EXPECT_EQ(run.err, "");
    const Json optimum = ParseJson(run.out)["optimum"];
    EXPECT_FALSE(optimum["proven"].boolean);
    // The reason is the same for both signals, and the cubes are still evaluated in full below, so
    // an interrupted result has to be a correct one.
    EXPECT_EQ(optimum["stopped_by"].text, "interrupt");
    ExpectCubesImplement(optimum, bbsse, bbsse.stateNames);
  }
}
#endif

// Without a catalogue, the export is the optimum's; asking for a catalogue
// solution says why there is none.
TEST(CliTest, BeyondTheCatalogueExportsTheOptimum) {
  const std::string path = DataPath("two_inputs.kiss2");
  // The codes from the JSON run are what the exports must contain, since each export repeats the
  // search and has to arrive at the same encoding.
  const Json optimum = ParseJson(Solve({path, "--json"}).out)["optimum"];
  for (const std::string format : {"verilog", "blif", "kiss2"}) {
    SCOPED_TRACE(format);
    const RunResult exported = Solve({path, "--export", format});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // Each format is checked by one line that depends on the machine: in Verilog the code of a
    // state as a two-bit constant, in BLIF the numbered inputs with the clock after them, in KISS2
    // the code line of a state.
    if (format == "verilog") {
      EXPECT_NE(exported.out.find("  localparam [1:0] S_idle = 2'b" +
                                  optimum["codes"]["idle"].text + ";\n"),
                std::string::npos)
          << exported.out;
    } else if (format == "blif") {
      EXPECT_NE(exported.out.find(".inputs u1 u2 clk\n.outputs z1 z2\n"), std::string::npos)
          << exported.out;
    } else {
      EXPECT_NE(exported.out.find(".code hold " + optimum["codes"]["hold"].text + "\n"),
                std::string::npos)
          << exported.out;
    }
  }
  // With or without an export, --solution names something that is not there.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{path, "--export", "blif", "--solution", "1"},
        std::vector<std::string>{path, "--solution", "2"}}) {
    // A number that the catalogue could have had is still refused, and the error explains why
    // there is no catalogue at all.
    const RunResult solution = Solve(args);
    EXPECT_EQ(solution.exitCode, 2);
    EXPECT_EQ(solution.out, "");
    EXPECT_NE(
        solution.err.find("this machine has no catalogue (needs one input and 6 to 8 states)"),
        std::string::npos)
        << solution.err;
  }
}

// Beside the catalogue the optimum keeps its old block, unless it was asked
// for another figure: then it says that figure and whether it is proven.
TEST(CliTest, CatalogueMachineShowsTheFigureAskedFor) {
  const std::string path = DataPath("detector.kiss2");
  const RunResult run = Solve({path, "--cost", "pla-terms"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The output of the plain run has to stand at the front unchanged, with the optimum following
  // it.
  EXPECT_EQ(run.out.rfind(Solve({path}).out, 0), 0u) << "the catalogue comes first";
  const Json optimum = ParseJson(Solve({path, "--cost", "pla-terms", "--json"}).out)["optimum"];
  EXPECT_EQ(optimum["figure"].text, "pla-terms");
  EXPECT_TRUE(optimum["proven"].boolean);
  // The bound is compared with the terms and not the literals, because the terms are what this run
  // minimised.
  EXPECT_EQ(optimum["lower_bound"].Int(), optimum["pla_terms"].Int());
  const std::string figure = "  pla-terms " + std::to_string(optimum["pla_terms"].Int());
  EXPECT_NE(run.out.find(figure + "  exact\n  proven optimal\n"), std::string::npos) << run.out;
}

// Given codes are costed on every machine as the optimum is: the optimum's
// own codes give its block back, less what only a search says.
TEST(CliTest, GivenCodesBeyondTheCatalogue) {
  const std::string path = DataPath("two_inputs.kiss2");
  const Json optimum = ParseJson(Solve({path, "--json"}).out)["optimum"];
  // Writes the codes in the form the option takes, name=code with commas between, in the order of
  // the optimum.
  std::string list;
  for (const std::string& name : optimum["codes"].order)
    list += (list.empty() ? "" : ",") + name + "=" + optimum["codes"][name].text;
  const RunResult run = Solve({path, "--json", "--codes", list});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The expected block is the optimum's less the four keys that describe a search. They leave both
  // the map and the order, and each of them has to be present, since erasing at the end of a
  // vector is not allowed.
  Json want = optimum;
  for (const char* key : {"figure", "proven", "lower_bound", "stopped_by"}) {
    want.fields.erase(key);
    want.order.erase(std::find(want.order.begin(), want.order.end(), key));
  }
  EXPECT_TRUE(SameJson(ParseJson(run.out)["given"], want)) << run.out;
  // The same codes from a file, as NOVA writes them.
  std::string lines = ".i 2\n";
  for (const std::string& name : optimum["codes"].order)
    lines += ".code " + name + " " + optimum["codes"][name].text + "\n";
  // The file also has an input count, a line of symbol codes and an end mark, which say nothing
  // about states and have to be passed over.
  const TempFile file(lines + "00 1010\n.e\n");
  const RunResult fromFile = Solve({path, "--json", "--codes", file.name()});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  EXPECT_TRUE(SameJson(ParseJson(fromFile.out)["given"], want)) << fromFile.out;
  // Another width than the optimum's is the designer's to choose.
  const RunResult wide = Solve({path, "--json", "--codes", "idle=000,wait=011,go=110,hold=101"});
  // Three bits for four states, where two would do. The codes are accepted as they are and costed
  // at that width.
  ASSERT_EQ(wide.exitCode, 0) << wide.err;
  ExpectCubesImplement(ParseJson(wide.out)["given"], MachineFromFile(path),
                       {"idle", "wait", "go", "hold"});
}

namespace {

TEST(CliTest, MinimiseStatesSaysWhatMergedAndWhichMachineWasKept) {
  const std::string mergeable = DataPath("mergeable.kiss2");
  // Merges the states before encoding. The whole text is compared, so the order of the lines is
  // fixed too: the catalogue note, the state counts, the reason for the choice, then the optimum.
  const RunResult text = Solve({"--minimise-states", mergeable});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  // States c and d become one, named by joining both names. The literals add up from the
  // equations: 2 for D1, 2 and 3 for D2 and 2 for Z1 make 9, in 4 products.
  EXPECT_EQ(text.out,
            "catalogue: not run with --minimise-states\n"
            "states  4 before, 3 after minimisation, proven minimum\n"
            "kept the minimised machine: 9 literals, as many as the given one\n"
            "\n"
            "optimum  D flip-flops  literals 9  products 4  pla-terms 4  exact\n"
            "  proven optimal\n"
            "  state  x1x2\n"
            "  a      01\n"
            "  b      10\n"
            "  c+d    00\n"
            "  D1 = u'x2\n"
            "  D2 = u'x1 + ux1'x2'\n"
            "  Z1 = u'x2'\n");

  const Json json = ParseJson(Solve({"--minimise-states", "--json", mergeable}).out);
  const Json& m = json["state_minimisation"];
  // The order of the keys is part of the output and is pinned along with the names.
  EXPECT_EQ(m.order,
            (std::vector<std::string>{"states_before", "states_after", "proven", "lower_bound",
                                      "cut", "state_classes", "kept", "why"}));
  EXPECT_EQ(m["states_before"].Int(), 4);
  EXPECT_EQ(m["states_after"].Int(), 3);
  EXPECT_TRUE(m["proven"].boolean);
  EXPECT_EQ(m["lower_bound"].Int(), 3);
  // The map goes from each given state to its class, so both merged states lead to the same name.
  EXPECT_EQ(m["state_classes"]["c"].text, "c+d");
  EXPECT_EQ(m["state_classes"]["d"].text, "c+d");
  EXPECT_EQ(m["kept"].text, "minimised");
  // The state count outside the block is that of the machine kept, here the smaller one. The cases
  // below that keep the given machine report its count instead.
  EXPECT_EQ(json["nstates"].Int(), 3);
  EXPECT_EQ(json["optimum"]["codes"]["c+d"].text, "00");

  // Merging can cost literals: then the given machine is encoded.
  const Json lost =
      ParseJson(Solve({"--minimise-states", "--json", DataPath("lost_dont_cares.kiss2")}).out);
  // Three states were reached, but the merged machine needs 8 literals against 5. The fewest
  // states is therefore not what decides which machine is kept.
  EXPECT_EQ(lost["state_minimisation"]["states_after"].Int(), 3);
  EXPECT_EQ(lost["state_minimisation"]["kept"].text, "given");
  EXPECT_EQ(lost["state_minimisation"]["why"].text,
            "kept the given machine: 5 literals against 8 for the minimised one (merged states "
            "lose don't-cares)");
  EXPECT_EQ(lost["nstates"].Int(), 4);

  // One state more than the fewest can keep enough don't-cares to win.
  const Json more =
      ParseJson(Solve({"--minimise-states", "--json", DataPath("one_more_state.kiss2")}).out);
  // Two states are the fewest, yet a machine of three is kept, because it needs 4 literals against
  // 5 and 6 for the others. states_after still gives the minimum, and nstates gives what was kept.
  EXPECT_EQ(more["state_minimisation"]["states_after"].Int(), 2);
  EXPECT_EQ(more["state_minimisation"]["kept"].text, "minimised");
  EXPECT_EQ(more["state_minimisation"]["why"].text,
            "kept a minimised machine of one state more: 4 literals against 6 for the given one, "
            "5 literals at the fewest states");
  EXPECT_EQ(more["nstates"].Int(), 3);
  EXPECT_EQ(more["state_minimisation"]["state_classes"]["s4"].text, "s3+s4");

  // From b, a's code is free and the optimum differs; a state no start
  // reaches is in no class.
  const Json fromB =
      ParseJson(Solve({"--minimise-states", "--json", "--reset", "b", mergeable}).out);
  // With b as the start its code is fixed at 00, where the run from the file's own start gave it
  // 10.
  EXPECT_EQ(fromB["optimum"]["codes"]["b"].text, "00");
  const Json twoInputs =
      ParseJson(Solve({"--minimise-states", "--json", DataPath("two_inputs.kiss2")}).out);
  EXPECT_EQ(twoInputs["state_minimisation"]["why"].text,
            "kept the given machine: no two of its states merge");
  const Json narrow = ParseJson(
      Solve({"--minimise-states", "--json", "--bits", "2", DataPath("odd_names.kiss2")}).out);
  // Two bits hold four states, which is too few for the given machine, so there is nothing to
  // compare and the merged one is taken whatever it costs.
  EXPECT_EQ(narrow["state_minimisation"]["why"].text,
            "kept the minimised machine: the given one has too many states for --bits 2");
  EXPECT_EQ(narrow["nstates"].Int(), 1);
  // Given codes name the minimised machine's states.
  const RunResult codes = Solve({"--minimise-states", "--codes", "a=00,b=01,c+d=10", mergeable});
  // The codes use the joined name, so they fit just the merged machine, and that settles the
  // choice without comparing costs.
  EXPECT_EQ(codes.exitCode, 0) << codes.err;
  EXPECT_NE(codes.out.find("kept the minimised machine: --codes names its states\n\n"
                           "given  D flip-flops  literals 10"),
            std::string::npos)
      << codes.out;
}

// The exports are the minimised machine's, from the class of the start.
TEST(CliTest, MinimiseStatesExportsTheMachineKept) {
  const RunResult kiss2 =
      Solve({"--minimise-states", "--export", "kiss2", DataPath("mergeable.kiss2")});
  EXPECT_EQ(kiss2.exitCode, 0) << kiss2.err;
  // Three states and two input values give the six lines counted by .p. A dash stands for an
  // output left open, and the reset is the class that holds the given start.
  EXPECT_EQ(kiss2.out,
            ".i 1\n.o 1\n.p 6\n.s 3\n.code a 01\n.code b 10\n.code c+d 00\n.r a\n"
            "0 a b 0\n1 a c+d -\n0 b a 1\n1 b c+d -\n0 c+d c+d 1\n1 c+d a 0\n.e\n");
  const RunResult dot =
      Solve({"--minimise-states", "--export", "dot", DataPath("mergeable.kiss2")});
  EXPECT_EQ(dot.exitCode, 0) << dot.err;
  // The same machine as a graph, with name and code in each node and input and output on each
  // edge. A point without a label leads to the start.
  EXPECT_EQ(dot.out,
            "digraph \"mergeable\" {\n  rankdir=LR;\n  node [shape=circle];\n"
            "  reset [shape=point, label=\"\"];\n"
            "  \"a\" [label=\"a\\n01\"];\n  \"b\" [label=\"b\\n10\"];\n"
            "  \"c+d\" [label=\"c+d\\n00\"];\n  reset -> \"a\";\n"
            "  \"a\" -> \"b\" [label=\"0/0\"];\n  \"a\" -> \"c+d\" [label=\"1/-\"];\n"
            "  \"b\" -> \"a\" [label=\"0/1\"];\n  \"b\" -> \"c+d\" [label=\"1/-\"];\n"
            "  \"c+d\" -> \"c+d\" [label=\"0/1\"];\n  \"c+d\" -> \"a\" [label=\"1/0\"];\n}\n");
}

// The real minimiser's answer with a planted fault: c+d gives 0 where d
// gives 1 (from a, input 1 then 0).
std::optional<ormelo::StateMinimisation> WrongMerge(const ormelo::Machine& machine,
                                                    const ormelo::StateMinimisationOptions& o) {
  // Flips each output bit that a transition specifies and leaves the open ones alone, in every
  // machine returned. States and targets stay right, so the check has to compare outputs to
  // notice.
  std::optional<ormelo::StateMinimisation> r = ormelo::MinimiseStates(machine, o);
  for (ormelo::MinimisedMachine& m : r->machines)
    for (ormelo::Transition& t : m.machine.transitions) t.outputValue ^= t.outputCare;
  return r;
}

// A minimised machine that fails the walk is a defect, whatever made it:
// nothing is printed or exported, and the exit status says so.
TEST(CliTest, MinimisedMachineThatFailsItsCheckPrintsNothing) {
  // The minimiser is replaced through the environment, while the search for the encoding stays the
  // real one.
  ormelo::SolveEnvironment environment;
  environment.minimiseStates = &WrongMerge;
  // Text, JSON and an export take separate paths to the output, and each of them has to hold back
  // until the check has passed.
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{}, {"--json"}, {"--export", "kiss2"}}) {
    std::vector<std::string> args{"--minimise-states", DataPath("mergeable.kiss2")};
    args.insert(args.end(), mode.begin(), mode.end());
    std::ostringstream out, err;
    EXPECT_EQ(ormelo::RunSolve(args, out, err, &ormelo::BestEncoding, environment),
              ormelo::kExitInternal);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str().rfind("ormelo-solve: internal error: the minimised machine failed its "
                              "own check, so it is not used (from 'a' as 'a': output 1 differs)",
                              0),
              0u)
        << err.str();
  }
}

// The real minimiser's answer, found as if no stop had come.
std::optional<ormelo::StateMinimisation> UnstoppedMinimiser(
    const ormelo::Machine& machine, const ormelo::StateMinimisationOptions& o) {
  // Works on a copy of the options with the stop flag removed, so a complete answer comes back
  // although the flag is set. The stop is then met by the step after it, which is the check.
  ormelo::StateMinimisationOptions unstopped = o;
  unstopped.stop = nullptr;
  return ormelo::MinimiseStates(machine, unstopped);
}

// Ctrl-C before the minimised machine is checked: it is not used, the run
// goes on with the given machine and says why, and what it gives
// implements the given machine.
TEST(CliTest, MinimiseStatesStoppedBeforeTheCheckKeepsTheGivenMachine) {
  // Set from the beginning, so the result does not depend on when a signal happens to arrive.
  const std::atomic<bool> stop{true};
  ormelo::SolveEnvironment environment;
  environment.stop = &stop;
  environment.minimiseStates = &UnstoppedMinimiser;
  // Runs the same interrupted command with further arguments and returns what it printed. The exit
  // status must say interrupted each time, even though a usable result was given.
  const auto run = [&](std::vector<std::string> more) {
    std::vector<std::string> args{"--minimise-states", DataPath("mergeable.kiss2")};
    args.insert(args.end(), more.begin(), more.end());
    std::ostringstream out, err;
    EXPECT_EQ(ormelo::RunSolve(args, out, err, &ormelo::BestEncoding, environment),
              ormelo::kExitInterrupted)
        << err.str();
    return out.str();
  };
  const std::string why =
      "kept the given machine: interrupted before a minimised machine was "
      "checked";
  const std::string text = run({});
  // The merged machine is not used, so the count after minimisation is the given 4, while the
  // bound of 3 that was found still stands.
  EXPECT_NE(text.find("states  4 before, 4 after minimisation, best found, lower bound 3 "
                      "(search cut short)\n" +
                      why + "\n"),
            std::string::npos)
      << text;
  const Json json = ParseJson(run({"--json"}));
  const Json& figures = json["state_minimisation"];
  EXPECT_EQ(figures["kept"].text, "given");
  EXPECT_EQ(figures["why"].text, why);
  // Tells a reader of the JSON that the count is not the outcome of a finished search.
  EXPECT_TRUE(figures["cut"].boolean);
  EXPECT_EQ(figures["states_after"].Int(), 4);
  const ormelo::Machine given = MachineFromFile(DataPath("mergeable.kiss2"));
  // Reads the export back in as a machine, so that it can be compared by what it does and not by
  // its text.
  const ormelo::Machine exported =
      ormelo::ReadKiss2(run({"--export", "kiss2"}), "exported.kiss2", ormelo::kKiss2ModelLimits)
          .machine;
  EXPECT_EQ(exported.stateNames, given.stateNames);
  // Compares the two from their starts, state 0 in the given machine and the reset state in the
  // exported one. An empty text means that no difference was found.
  EXPECT_EQ(ormelo::BehaviourDifference(given, 0, exported, exported.resetState), "");
}

TEST(CliTest, MinimiseStatesRefusals) {
  // Both combinations are refused before a machine is solved. The messages are compared in full,
  // since they tell the user which of the two options to drop.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--minimise-states", "--batch", DataPath("example.txt")},
       "ormelo-solve: --minimise-states takes one machine, not a --batch\n"},
      {{"--minimise-states", "--codes", "file", DataPath("mergeable.kiss2")},
       "ormelo-solve: --codes file names the given states, and --minimise-states merges them: "
       "give one\n"},
  };
  for (const auto& c : cases) {
    const RunResult r = Solve(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace

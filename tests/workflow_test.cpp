// The designer's path through ormelo-solve: one cost for every encoding,
// given codes, warnings and several files, run as a user would.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/kiss2_reader.h"
#include "tests/support/equation_oracle.h"
#include "tests/support/json.h"
#include "tests/support/process.h"
#include "tests/support/temp_file.h"

namespace {

using ormelo::test::Json;
using ormelo::test::TempFile;
using RunResult = ormelo::test::ProcessResult;
using ormelo::test::Lines;

// ORMELO_TEST_DATA has to expand to a string literal. It is wrapped in std::string first because
// two character pointers cannot be added with +.
std::string DataPath(const std::string& name) { return std::string(ORMELO_TEST_DATA) + "/" + name; }

// The two empty redirects are of kind Captured, so `input` becomes the child's standard input and
// its output lands in the result. A negative exit code is recorded as a failure without ending the
// test. Codes 1 and 2 pass through unremarked, since several tests below expect them.
RunResult Solve(const std::vector<std::string>& args, const std::string& input = "") {
  const RunResult result = ormelo::test::RunProcess({ORMELO_SOLVE, args, input, {}, {}});
  if (result.exitCode < 0) ADD_FAILURE() << ORMELO_SOLVE << " did not start or end normally";
  return result;
}

// A parse failure is recorded but does not stop the caller, which gets a Null value instead.
// Looking up a name in that gives the shared empty value; looking up an index throws, because
// operator[] on a position uses at().
Json ParseJson(const std::string& text) {
  std::optional<Json> value = ormelo::test::ReadJson(text);
  EXPECT_TRUE(value) << "not valid JSON:\n" << text;
  return value ? *value : Json{};
}

// Counted here from the text alone: a literal is a u or an x; "1" is one
// product of no literal, "0" none.
struct Size {
  int literals = 0;
  int products = 0;
};

// Works on the letters alone, so the left side is cut off first and the equation must contain "=
// ". For a right side with the literals u, x1 and x2 in two products, the counts of 'u' and 'x'
// add up to 3 literals, and one '+' makes 2 products.
Size SizeOf(const std::string& equation) {
  const std::string sum = equation.substr(equation.find("= ") + 2);
  Size size;
  size.literals = static_cast<int>(std::count(sum.begin(), sum.end(), 'u') +
                                   std::count(sum.begin(), sum.end(), 'x'));
  // Products are one more than the plus signs, which also gives "1" its single product. "0" has no
  // plus sign either, so it needs the exception to stay at none.
  if (sum != "0") size.products = 1 + static_cast<int>(std::count(sum.begin(), sum.end(), '+'));
  return size;
}

using ormelo::test::Evaluate;

// A missing field has no items, so it comes back as an empty list rather than an error; callers
// that index the result check its size first.
std::vector<std::string> Texts(const Json& array) {
  std::vector<std::string> out;
  for (const Json& item : array.items) out.push_back(item.text);
  return out;
}

// Every figure of an encoding block counts everything it shows, and its
// output equations give the machine's outputs wherever they are cared for.
void ExpectHonestBlock(const Json& block, const ormelo::Machine& machine) {
  Size total;
  // The figures cover the flip-flop equations and the output equations together, so both lists are
  // joined before counting. `outputs` is kept apart as well, because it is evaluated on its own
  // below.
  std::vector<std::string> shown = Texts(block["equations"]);
  const std::vector<std::string> outputs = Texts(block["outputs"]);
  // Guards the indexing by k further down. A failed ASSERT here leaves this helper but not the
  // test that called it, so the caller carries on with its next check.
  ASSERT_EQ(static_cast<int>(outputs.size()), machine.outputCount);
  shown.insert(shown.end(), outputs.begin(), outputs.end());
  for (const std::string& e : shown) {
    total.literals += SizeOf(e).literals;
    total.products += SizeOf(e).products;
  }
  EXPECT_EQ(block["literals"].Int(), total.literals);
  EXPECT_EQ(block["products"].Int(), total.products);
  // `order` is used rather than `fields` because it keeps the names as written, and the loop pairs
  // position s with state s of the machine. The size check makes that indexing valid.
  ASSERT_EQ(static_cast<int32_t>(block["codes"].order.size()), machine.StateCount());
  for (int32_t s = 0; s < machine.StateCount(); ++s) {
    // Keyed by the state's name, in state order.
    const std::string letter = block["codes"].order[static_cast<size_t>(s)];
    // Base 2 turns a code such as "101" into 5. The code has to fit in three bits, as the bit
    // worth 8 belongs to u.
    const int code = std::stoi(block["codes"][letter].text, nullptr, 2);
    for (uint32_t u = 0; u < 2; ++u)
      for (int k = 0; k < machine.outputCount; ++k) {
        const ormelo::Response r = ormelo::ResponseAt(machine, s, u);
        // An output that the machine leaves open at this state and input may take either value, so
        // there is nothing to compare.
        if (((r.outputCare >> k) & 1) == 0) continue;
        const bool want = (r.outputValue >> k) & 1;
        // The point packs u above the code: u = 1 at code 101 is 8 + 5 = 13.
        EXPECT_EQ(Evaluate(outputs[static_cast<size_t>(k)], 8 * u + code), want)
            << outputs[static_cast<size_t>(k)] << " at state " << letter << ", u = " << u;
      }
  }
}

// ---- one cost for every encoding ----

TEST(Workflow, MealySolutionsCountTheirOutputsAsTheOptimumDoes) {
  const std::string path = DataPath("detector.kiss2");  // Mealy: z1 and z2 depend on u
  // The machine is read here directly from the file, so the program's equations are held against
  // the given table and not against something the program printed.
  const ormelo::Machine machine = ormelo::ReadKiss2File(path).machine;
  const RunResult run = Solve({"--json", "--optimum", path});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Json j = ParseJson(run.out);
  const Json& optimum = j["optimum"];
  ExpectHonestBlock(optimum, machine);
  // Without a solution the loop would pass with nothing checked, and the index 0 used further down
  // would throw.
  ASSERT_FALSE(j["solutions"].items.empty());
  for (const Json& s : j["solutions"].items) {
    SCOPED_TRACE("solution " + std::to_string(s["number"].Int()));
    ExpectHonestBlock(s, machine);
    // The same figure on both sides: no catalogue solution beats the optimum.
    EXPECT_LE(optimum["literals"].Int(), s["literals"].Int());
  }

  // The text shows what the figures count: Z1 and Z2 after D1..D3.
  const std::vector<std::string> lines = Lines(Solve({path}).out);
  // This stops at the first D3 line in the listing, which belongs to the first solution; that is
  // why the lines after it are compared with solutions[0].
  const auto d3 = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return l.rfind("  D3 = ", 0) == 0; });
  // Both lines after D3 must exist before they are dereferenced.
  ASSERT_LE(d3 + 3, lines.end());
  EXPECT_EQ(*(d3 + 1), "  " + j["solutions"][0]["outputs"][0].text);
  EXPECT_EQ(*(d3 + 2), "  " + j["solutions"][0]["outputs"][1].text);
}

// ---- the best first ----

TEST(Workflow, SortPutsTheCheapestFirstAndKeepsNumbers) {
  const std::string path = DataPath("detector.kiss2");
  const Json found = ParseJson(Solve({"--json", path}).out);
  const Json sorted = ParseJson(Solve({"--json", "--sort", path}).out);
  // Equal sizes matter twice: no solution may be lost by sorting, and the numbers are used as
  // indices into the unsorted list.
  ASSERT_EQ(sorted["solutions"].items.size(), found["solutions"].items.size());
  std::vector<int> numbers;
  // Counts are not negative, so (0, 0) lets the first solution pass the order check.
  std::pair<int, int> last{0, 0};
  for (const Json& s : sorted["solutions"].items) {
    const int number = s["number"].Int();
    numbers.push_back(number);
    // The same solution as under its number in the order found.
    EXPECT_TRUE(ormelo::test::SameJson(s, found["solutions"][static_cast<size_t>(number - 1)]))
        << number;
    // Pairs compare by literals first and by products on a tie: (10, 4) comes before (10, 5), and
    // both before (11, 3).
    const std::pair<int, int> key{s["literals"].Int(), s["products"].Int()};
    EXPECT_LE(last, key) << number;
    // The current number has already been pushed, so the previous one sits at size() - 2.
    if (key == last) {
      EXPECT_GT(number, numbers[numbers.size() - 2]) << "ties keep the order found";
    }
    last = key;
  }
  // Sorted, the numbers must read 1, 2, 3 and so on, which rules out repeats and gaps. A copy is
  // sorted because `numbers` is still needed in printed order below.
  std::vector<int> all = numbers;
  std::sort(all.begin(), all.end());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], static_cast<int>(i) + 1);
  // If the file's solutions were found cheapest first, a --sort that did nothing would pass the
  // checks above.
  EXPECT_NE(numbers.front(), 1) << "the fixture should not already be sorted";

  // Text: the same order, and the optimum measured against the cheapest.
  std::vector<int> shown;
  std::string comparison;
  for (const std::string& line : Lines(Solve({"--sort", "--optimum", path}).out)) {
    // "solution " is 9 characters long, and stoi stops at the first character after the digits.
    if (line.rfind("solution ", 0) == 0) shown.push_back(std::stoi(line.substr(9)));
    if (line.rfind("optimum: ", 0) == 0) comparison = line;
  }
  EXPECT_EQ(shown, numbers);
  const Json optimum = ParseJson(Solve({"--json", "--optimum", path}).out)["optimum"];
  // With --sort the comparison is made with the solution printed first, whatever its number, so
  // the difference is taken from the first entry of the sorted list. It must be positive for the
  // expected wording, "fewer than", to apply.
  const int fewer = sorted["solutions"][0]["literals"].Int() - optimum["literals"].Int();
  ASSERT_GT(fewer, 0);
  EXPECT_EQ(comparison, "optimum: " + std::to_string(optimum["literals"].Int()) + " literals, " +
                            std::to_string(fewer) + " fewer than solution " +
                            std::to_string(numbers.front()));
}

// ---- your own codes ----

// "NAME=BITS,..." of a JSON codes object, under the machine's own names.
// Codes are keyed by the names --codes takes.
std::string CodeList(const Json& codes) {
  // Walks `order`, since the map would give the names alphabetically. Codes 001 for idle and 111
  // for s1 become "idle=001,s1=111", with no comma at either end.
  std::string list;
  for (const std::string& name : codes.order) {
    if (!list.empty()) list += ',';
    list += name + "=" + codes[name].text;
  }
  return list;
}

// What the optimum says of its search, which given codes do not have.
Json WithoutSearch(Json block) {
  // The block is taken by value, so the caller's optimum keeps its search fields. Each key has to
  // leave both `fields` and `order`, because SameJson also compares the order of names. A key that
  // is not there is simply passed over.
  for (const char* key : {"figure", "proven", "lower_bound", "stopped_by"}) {
    block.fields.erase(key);
    block.order.erase(std::remove(block.order.begin(), block.order.end(), key), block.order.end());
  }
  return block;
}

TEST(Workflow, GivenCodesOfTheOptimumGiveTheOptimumsBlock) {
  // Each case takes the codes the optimum chose, hands them back through --codes and expects the
  // same block. The round trip is done for the default flip-flops, for JK and for T.
  const std::string detector = DataPath("detector.kiss2");
  const std::string example = DataPath("example.txt");
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {detector, {"--optimum"}},
      {detector, {"--flip-flops", "jk", "--reset", "idle"}},
      {example, {"--flip-flops", "t"}},
  };
  for (const auto& [path, options] : cases) {
    std::vector<std::string> args = options;
    args.insert(args.end(), {"--json", path});
    SCOPED_TRACE(path + " " + options[0] + " " + options.back());
    const Json j = ParseJson(Solve(args).out);
    const Json& optimum = j["optimum"];
    // A run without an optimum would yield a Null value here, and with it an empty code list for
    // the second run.
    ASSERT_EQ(optimum.kind, Json::Object);
    std::vector<std::string> given = {"--json", path, "--codes", CodeList(optimum["codes"])};
    // The flip-flop type changes the equations, so it must be repeated. --reset is not: the
    // detector file already names idle in its .r line.
    if (options[0] == "--flip-flops") given.insert(given.end(), {"--flip-flops", options[1]});
    const RunResult run = Solve(given);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Json g = ParseJson(run.out);
    EXPECT_TRUE(ormelo::test::SameJson(g["given"], WithoutSearch(optimum))) << run.out;
    EXPECT_EQ(g.fields.count("optimum"), 0u) << "--flip-flops with --codes asks for no optimum";
  }

  // --codes file reads the .code lines, as the KISS2 export writes them.
  const TempFile base;
  // The temporary file lends its unique name to a second file beside it. That second file does not
  // belong to `base`, so the test removes it itself.
  const std::string exported = base.name() + ".kiss2";
  ASSERT_EQ(Solve({"--optimum", "--export", "kiss2", "--output", exported, detector}).exitCode, 0);
  const Json fromFile = ParseJson(Solve({"--json", "--codes", "file", exported}).out);
  const Json optimum = ParseJson(Solve({"--json", "--optimum", detector}).out)["optimum"];
  EXPECT_TRUE(ormelo::test::SameJson(fromFile["given"], WithoutSearch(optimum)));
  // And the text block reads as the optimum's, under its own title.
  const std::string text = Solve({"--codes", "file", exported}).out;
  const std::string optimumText = Solve({"--optimum", detector}).out;
  // The two spaces tell the block's title from the comparison line, which begins "optimum: ".
  const size_t at = optimumText.find("\noptimum  ");
  ASSERT_NE(at, std::string::npos);
  // The newline and "optimum" make 8 characters, so the block starts right after the title word
  // and runs to the next blank line. Put behind "\ngiven", it must appear unchanged in the other
  // run's text.
  const std::string block = optimumText.substr(at + 8, optimumText.find("\n\n", at + 1) - at - 8);
  EXPECT_NE(text.find("\ngiven" + block), std::string::npos) << text;
  std::remove(exported.c_str());

  // --export writes the given encoding.
  const std::string list = CodeList(optimum["codes"]);
  const std::string kiss = Solve({"--export", "kiss2", "--codes", list, detector}).out;
  for (const std::string& name : optimum["codes"].order) {
    // The line end is part of the search text, so a longer code that merely begins with these bits
    // does not match.
    const std::string line = ".code " + name + " " + optimum["codes"][name].text + "\n";
    EXPECT_NE(kiss.find(line), std::string::npos) << line << kiss;
  }
}

TEST(Workflow, BadGivenCodesAreUsageErrorsNamingTheState) {
  const std::string detector = DataPath("detector.kiss2");
  // Codes for each state but idle, which the cases add in good or bad form. With idle=001 the code
  // 110 is left over, so the 'stat6' case is wrong in its name alone and not through a clash of
  // codes.
  const std::string all = "s1=111,s11=101,s110=000,s1101=010,wait=011,done=100";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"idle=001", "--codes: state 's1' has no code"},
      {"idle=001,idle=000," + all, "--codes: state 'idle' has two codes"},
      {"idle=01," + all, "--codes: the code '01' of state 'idle' is not 3 bits 0 or 1"},
      {"idle=0a1," + all, "--codes: the code '0a1' of state 'idle' is not 3 bits 0 or 1"},
      {"idle=111," + all, "--codes: states 'idle' and 's1' have the same code 111"},
      {"idle=001,stat6=110," + all, "--codes: 'stat6' is not a state of the machine"},
      {"idle:001", "--codes: 'idle:001' is not STATE=BITS"},
  };
  for (const auto& [list, message] : cases) {
    const RunResult run = Solve({"--codes", list, detector});
    // Exit code 2 marks a usage error; a table that is refused gives 1, as the tests further down
    // check.
    EXPECT_EQ(run.exitCode, 2) << list;
    // After the file's warning that 'done' cannot be reached.
    EXPECT_EQ(Lines(run.err).back(), "ormelo-solve: " + message) << list;
    EXPECT_EQ(run.out, "");
  }
  const RunResult noLines = Solve({"--codes", "file", detector});
  EXPECT_EQ(noLines.exitCode, 2);
  EXPECT_EQ(Lines(noLines.err).back(),
            "ormelo-solve: --codes file: state 'idle' has no .code line");
  const RunResult typed = Solve({"--codes", "file", DataPath("example.txt")});
  EXPECT_EQ(typed.exitCode, 2);
  // The whole of standard error is compared here, as no warning comes before the message for this
  // file.
  EXPECT_EQ(typed.err, "ormelo-solve: --codes file takes the .code lines of a KISS2 machine\n");
}

// ---- warnings ----

TEST(Workflow, WarningsNameTheLineAndStrictMakesThemErrors) {
  // Six states, each with lines; state4 goes to `next` on input 0.
  auto body = [](const std::string& next) {
    return "0 state0 state1 0\n1 state0 state2 1\n0 state1 state3 0\n1 state1 state0 1\n"
           "0 state2 state4 0\n1 state2 state0 1\n0 state3 state5 1\n1 state3 state1 0\n"
           "0 state4 " +
           next + " 0\n1 state4 state2 1\n- state5 state0 1\n";
  };
  struct Case {
    std::string name;
    std::string content;
    std::vector<std::string> warnings;  // after "FILE:"
  };
  // Each header has three lines, so the line numbers stay put. In "typo with .s" the .s line takes
  // the place of .r, which declares all seven names and leaves the misspelt state with one warning
  // instead of two.
  const std::vector<Case> all = {
      {"clean", ".i 1\n.o 1\n.r state0\n" + body("state5"), {}},
      // "stat5" for "state5", first on line 12: a seventh state with no
      // line, and no .s to say seven was meant.
      {"typo without .s",
       ".i 1\n.o 1\n.r state0\n" + body("stat5"),
       {"12: warning: state 'stat5' appears only as a next state, with no line of its own",
        "12: warning: no '.s' line, and the names give 7 states where the lines describe 6"}},
      {"typo with .s",
       ".i 1\n.o 1\n.s 7\n" + body("stat5"),
       {"12: warning: state 'stat5' appears only as a next state, with no line of its own"}},
      {"unreachable",
       ".i 1\n.o 1\n.r state0\n" + body("state5") + "- spare state0 1\n",
       {"15: warning: state 'spare' cannot be reached from the reset state 'state0'"}},
      {"no reset state, no reach check",
       ".i 1\n.o 1\n" + body("state5") + "- spare state0 1\n",
       {}},
  };
  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    const TempFile file(c.content);
    const std::string path = file.name() + ".kiss2";
    { std::ofstream(path, std::ios::binary) << c.content; }
    std::vector<std::string> want;
    for (const std::string& w : c.warnings) want.push_back(path + ":" + w);
    const RunResult run = Solve({path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // An exact comparison, so a case without warnings also requires that standard error stays
    // empty.
    EXPECT_EQ(Lines(run.err), want);
    EXPECT_NE(run.out, "");
    const RunResult strict = Solve({"--strict", path});
    std::vector<std::string> errors;
    // ": warning: " is 11 characters, so "F:12: warning: state" becomes "F:12: error: state". The
    // loop variable is a copy, which leaves `want` intact for the checks after it.
    for (std::string w : want) errors.push_back(w.replace(w.find(": warning: "), 11, ": error: "));
    if (!errors.empty()) errors.push_back("ormelo-solve: --strict: the file's warnings are errors");
    EXPECT_EQ(Lines(strict.err), errors);
    EXPECT_EQ(strict.exitCode, want.empty() ? 0 : 2);
    // --strict changes nothing for a file without warnings; with any warning, the run prints no
    // result at all.
    EXPECT_EQ(strict.out, want.empty() ? run.out : "");
    std::remove(path.c_str());
  }
}

// ---- names from the file ----

TEST(Workflow, IlbAndObNameThePortsAndModuleNamesTheModule) {
  std::string content = ormelo::test::ReadFile(DataPath("detector.kiss2"));
  // The 7 characters of ".r idle" are replaced by the two name lines followed by the same .r line.
  // The names match the detector's one input and two outputs. If the text were not found, replace
  // would throw.
  content.replace(content.find(".r idle"), 7, ".ilb serial_in\n.ob found last_one\n.r idle");
  const TempFile base;
  const std::string path = base.name() + ".kiss2";
  { std::ofstream(path, std::ios::binary) << content; }
  const RunResult verilog = Solve({"--export", "verilog", "--module", "top", path});
  ASSERT_EQ(verilog.exitCode, 0) << verilog.err;
  // The port list is compared up to and including its closing ");". The state port is three bits
  // wide, since seven states do not fit in two.
  EXPECT_EQ(verilog.out.substr(0, verilog.out.find(");") + 2),
            "module top (\n  input clk,\n  input rst,\n  input serial_in,\n  output found,\n"
            "  output last_one,\n  output [2:0] state\n);");
  const RunResult blif = Solve({"--export", "blif", "--module", "top", path});
  // Everything before the first latch is the header, where the clock follows the named input.
  EXPECT_EQ(blif.out.substr(0, blif.out.find(".latch")),
            ".model top\n.inputs serial_in clk\n.outputs found last_one\n");
  // The KISS2 export keeps them, and the text keeps u and Z.
  EXPECT_NE(Solve({"--export", "kiss2", path}).out.find(".ilb serial_in\n.ob found last_one\n"),
            std::string::npos);
  EXPECT_NE(Solve({path}).out.find("\n  Z1 = "), std::string::npos);
  // --module without --export is refused as a usage error, even though the file itself is fine.
  EXPECT_EQ(Solve({"--module", "top", path}).exitCode, 2);
  std::remove(path.c_str());
}

// ---- many files ----

TEST(Workflow, SeveralFilesGiveOneResultEachInOrder) {
  const std::vector<std::string> files = {DataPath("example.txt"), DataPath("detector.kiss2"),
                                          DataPath("five_states.txt")};
  // Run once plain and once with options, to show that the options apply to each file and not just
  // to the first.
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, std::vector<std::string>{"--optimum", "--sort"}}) {
    SCOPED_TRACE(options.empty() ? "plain" : "--optimum --sort");
    std::vector<std::string> args = options;
    args.insert(args.end(), files.begin(), files.end());
    const RunResult text = Solve(args);
    // The same arguments with --json added at the end, after the file names.
    const RunResult json = Solve([&] {
      std::vector<std::string> a = args;
      a.push_back("--json");
      return a;
    }());
    // The five-state table is refused, so the run is too; the others still print.
    EXPECT_EQ(text.exitCode, 1) << text.err;
    EXPECT_EQ(json.exitCode, 1) << json.err;
    std::string want;
    // With --json the program prints one object per line, so line f belongs to file f. The count
    // is asserted because the lines are indexed below.
    const std::vector<std::string> objects = Lines(json.out);
    ASSERT_EQ(objects.size(), files.size()) << json.out;
    for (size_t f = 0; f < files.size(); ++f) {
      std::vector<std::string> alone = options;
      alone.push_back(files[f]);
      // A blank line separates the results; none comes before the first.
      if (f) want += "\n";
      // Under its heading, each result must be exactly what a run on that file alone prints.
      want += "file " + files[f] + "\n" + Solve(alone).out;
      alone.push_back("--json");
      Json one = ParseJson(objects[f]);
      EXPECT_EQ(one["file"].text, files[f]);
      EXPECT_EQ(one.order.front(), "file");
      // "file" is the one field a run on a single file lacks. It goes from both the map and the
      // order list, where the check above has shown it to be first.
      one.fields.erase("file");
      one.order.erase(one.order.begin());
      EXPECT_TRUE(ormelo::test::SameJson(one, ParseJson(Solve(alone).out))) << files[f];
    }
    EXPECT_EQ(text.out, want);
  }
  const RunResult exported = Solve({"--export", "blif", files[0], files[1]});
  EXPECT_EQ(exported.exitCode, 2);
  EXPECT_EQ(exported.err, "ormelo-solve: --export writes one machine: give one file\n");
  EXPECT_EQ(exported.out, "");
}

// ---- the small things ----

TEST(Workflow, SolutionAloneAndTheMessagesThatSayWhy) {
  const std::string detector = DataPath("detector.kiss2");
  // --solution N alone prints that solution as the full list shows it.
  const Json all = ParseJson(Solve({"--json", detector}).out);
  const Json third = ParseJson(Solve({"--json", "--solution", "3", detector}).out);
  // One entry is expected, and it moves to index 0 here while it sits at index 2 in the full list.
  ASSERT_EQ(third["solutions"].items.size(), 1u);
  EXPECT_TRUE(ormelo::test::SameJson(third["solutions"][0], all["solutions"][2]));
  const std::string text = Solve({"--solution", "3", detector}).out;
  const std::string full = Solve({detector}).out;
  // The space after the number keeps "solution 30" from matching.
  const size_t from = full.find("\nsolution 3 ");
  ASSERT_NE(from, std::string::npos);
  const std::string block = full.substr(from, full.find("\nsolution 4 ") - from);
  // Expected is what the full listing prints before solution 1, followed by the third block. The
  // block begins with the newline ahead of its title and stops short of the one ahead of solution
  // 4, so the two pieces join as they would in the listing.
  EXPECT_EQ(text, full.substr(0, full.find("\nsolution 1 ")) + block);
  // Beside the optimum it is the one compared.
  const std::string compared = Lines(Solve({"--solution", "3", "--optimum", detector}).out).back();
  EXPECT_EQ(compared.rfind("optimum: ", 0), 0u);
  // " solution 3" is 11 characters, and being the end of the line it cannot be the start of a
  // longer number.
  EXPECT_EQ(compared.substr(compared.size() - 11), " solution 3");

  // No catalogue solution to export points to the optimum.
  const RunResult none = Solve({"--export", "blif", "--cells", "B,C,D,E,F,A,,,C,D,E,F,A,B,,"});
  // This table is accepted and merely has no solution to write, so the request is the usage error
  // (2), unlike the refused table below (1).
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_EQ(none.err, "ormelo-solve: there is no catalogue solution to export (use --optimum)\n");

  // A refused typed table says why: the two columns' letter counts.
  const RunResult refused = Solve({"--cells", "E,E,B,F,A,,,,C,E,D,B,F,G,A,"});
  EXPECT_EQ(refused.exitCode, 1);
  // The 16 cells are split into eight for input 0 and eight for input 1. The first eight hold E,
  // E, B, F, A and three blanks, so 5 letters; the other eight hold C, E, D, B, F, G, A and one
  // blank, so 7.
  EXPECT_EQ(refused.out, "Invalid transition table: 5 state letters for input 0, 7 for input 1\n");
}

}  // namespace

// Every export is read back by a real tool: the Verilog is simulated by
// Icarus Verilog, the BLIF is read by Yosys and simulated through ABC's own
// Verilog, and the KISS2 is read by our reader. The simulations walk every
// transition reachable from reset and check the state code and the outputs
// that the machine cares about.

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/blif_writer.h"
#include "io/cells.h"
#include "io/dot_writer.h"
#include "io/encode.h"
#include "io/identifiers.h"
#include "io/kiss2_reader.h"
#include "io/kiss2_writer.h"
#include "io/verilog_writer.h"
#include "optimum/encoding_search.h"
#include "optimum/optimum.h"
#include "search/search.h"
#include "states/state_minimisation.h"
#include "tests/support/process.h"
#include "tests/support/temp_file.h"
#include "text/line_sink.h"

namespace ormelo {
namespace {

namespace fs = std::filesystem;
using test::FindTool;
using test::ToolRun;
using test::ToolsRequired;

// In a test folder.
ToolRun RunTool(const std::vector<std::string>& args, const fs::path& dir) {
  // The tools are passed bare names such as tb.v and m.dot, so they find their files only when run
  // with dir as the working folder.
  return test::RunTool(args, dir.string());
}

// ---- tools -----------------------------------------------------------------

// The simulators run with the Linux build; a Windows build (under Wine)
// finds none and skips.

// On a developer machine a missing tool skips the test; in CI it fails it.
#define REQUIRE_TOOL(variable, name)                                           \
  const std::string variable = FindTool(name);                                 \
  if (variable.empty()) {                                                      \
    if (ToolsRequired()) FAIL() << name << " is not on PATH, and CI needs it"; \
    GTEST_SKIP() << name << " is not installed; install it to run this test";  \
  }

// Owns one folder under the system's temporary path: the constructor creates it and the destructor
// removes it with all that the tools left there. It must outlive each tool run and each read of a
// result file.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    // create_directory returns false when the folder already exists, so the loop draws another
    // number until this object has a folder that it made itself. Other errors throw.
    do {
      path_ = fs::temp_directory_path() / ("ormelo_export_" + std::to_string(random()));
    } while (!fs::create_directory(path_));
  }
  ~TempDir() {
    // The error_code overload keeps remove_all from reporting failure by an exception, which would
    // end the program if it left a destructor. A folder that can't be removed stays behind.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // A copy would hold the same path, and the first of the two to be destroyed would delete the
  // folder under the other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path Write(const std::string& name, const std::string& content) const {
    const fs::path file = path_ / name;
    // Binary mode keeps line ends as written. The stream is a temporary, so the file is flushed
    // and closed at the end of this statement, before a tool opens it.
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  fs::path path_;
};

// ---- machines --------------------------------------------------------------

// A machine with the encoding an export writes; the machine's reset state
// is where the exports start.
struct EncodedMachine {
  Machine machine;
  // result.encoding.codes is indexed by the machine's state numbers, which start at 0.
  EncodingResult result;
};

// The machine is encoded inside the test, not while the tests are being
// listed: a defect there is then a named failing test.
struct Case {
  // Becomes the last part of the test's name, so it must be unique among the cases and use only
  // letters, digits and underscores.
  const char* name;
  std::string module;  // what the file name gives
  std::function<EncodedMachine()> encode;
  // Stays empty in the shared list and is filled by Encoded, on the test's own copy.
  EncodedMachine encoded = {};
};

// The parameter with its machine encoded.
Case Encoded(Case c) {
  // c is a copy, so the parameter in the shared list is left as it was and each test that calls
  // this runs the encoding anew.
  c.encoded = c.encode();
  return c;
}

// The one-input machine as the walk reads it: [u][state - 1], states from 1,
// 0 for no next state.
struct View {
  int32_t nstates = 0;
  // The fixed arrays hold one input (u is 0 or 1), at most eight states and at most sixteen
  // outputs. A larger machine needs WalkEveryPoint or WalkAtRandom instead.
  int32_t next[2][8]{};
  uint16_t outputCare[2][8]{};
  uint16_t outputValue[2][8]{};
};

View ViewOf(const Machine& m) {
  View v;
  v.nstates = m.StateCount();
  for (uint32_t u = 0; u < 2; ++u)
    for (int32_t s = 0; s < v.nstates; ++s) {
      const Response r = ResponseAt(m, s, u);
      // Adding one turns a state numbered from 0 into one numbered from 1: state 2 is stored as 3.
      // kNoState must land outside 1..nstates, which is how HasNext recognises it.
      v.next[u][s] = r.to + 1;
      v.outputCare[u][s] = static_cast<uint16_t>(r.outputCare);
      v.outputValue[u][s] = static_cast<uint16_t>(r.outputValue);
    }
  return v;
}

// s counts from 0 here, although the stored next state counts from 1, so callers that hold a state
// from 1 pass s - 1.
bool HasNext(const View& m, int u, int32_t s) {
  return m.next[u][s] >= 1 && m.next[u][s] <= m.nstates;
}

// Searches the machine for encodings and takes the first solution found. The reset state is set
// before the search, so both the search and the returned machine carry it.
EncodedMachine FromCatalogue(Machine machine, int32_t reset) {
  machine.resetState = reset;
  auto ws = std::make_unique<SearchState>();
  NullSink sink;
  SearchHost host;
  std::string message;
  // A search that ran but found nothing is a failure too, since EncodeSolution below is asked for
  // solution 0.
  if (StartSearchMachine(*ws, machine, sink, host, message) != StartOutcome::Searched ||
      ws->SolutionCount == 0) {
    // ADD_FAILURE records the failure without returning, which FAIL could not do in a function
    // that returns a value. The empty result only lets the function end.
    ADD_FAILURE() << "the catalogue has no solution: " << message;
    return {};
  }
  return {machine, EncodeSolution(machine, *ws, 0)};
}

// FindOptimum sees a machine without a reset state and is told of the reset through the options.
// The flip-flop kind chosen here decides which next-state logic the writers have to export.
EncodedMachine FromOptimum(Machine machine, int32_t reset, FlipFlopKind kind) {
  machine.resetState = kNoState;
  EncodingOptions options;
  options.kind = kind;
  options.resetState = reset;
  const std::optional<EncodingResult> optimum = FindOptimum(machine, options);
  if (!optimum) {
    ADD_FAILURE() << "no optimum";
    return {};
  }
  // The reset state goes back into the machine only after the search, because the writers and the
  // walks read it from there.
  machine.resetState = reset;
  return {machine, *optimum};
}

// The list is dereferenced unchecked, so it must be one that CellsFromList accepts.
Machine FromCells(const char* list) { return MachineFromCells(*CellsFromList(list)); }

Machine FromFile(const std::string& name) {
  const std::string path = std::string(ORMELO_TEST_DATA) + "/" + name;
  // The limits are passed explicitly so that the larger data files can be read too. The path is
  // passed along with the text.
  return ReadKiss2(test::ReadFile(path), path, kKiss2ModelLimits).machine;
}

// Built once, on the first call. The cases differ in where the encoding comes from (catalogue or
// optimum), in flip-flop kind, in having a reset state or not, and in port, state and module
// names, so that each writer meets these variations in every test of the suite.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = [] {
    // Sixteen cells, two for each of eight states; the eighth and the sixteenth are left empty.
    // The lambdas below capture these helpers by value, because they outlive this function inside
    // the static list.
    auto example = [] { return FromCells("E,E,B,F,A,D,A,,C,E,D,B,F,G,A,"); };
    auto shift = [] { return FromCells("A,A,B,B,C,C,D,D,E,E,F,F,G,G,H,H"); };
    auto detector = [] { return FromFile("detector.kiss2"); };
    std::vector<Case> all;
    all.push_back({"Example", "example", [=] { return FromCatalogue(example(), kNoState); }});
    all.push_back(
        {"ShiftRegister", "shift", [=] { return FromOptimum(shift(), 0, FlipFlopKind::D); }});
    // The module name is taken from a path here, as a file name would give it, so this comes out
    // as detector.
    all.push_back({"OutputsAndDontCares", ModuleNameFromPath("tests/data/detector.kiss2"), [=] {
                     const Machine k = detector();
                     return FromCatalogue(k, k.resetState);
                   }});
    all.push_back(
        {"T", "example_t", [=] { return FromOptimum(example(), kNoState, FlipFlopKind::T); }});
    all.push_back({"OptimumWithOutputs", "detector_d", [=] {
                     const Machine k = detector();
                     return FromOptimum(k, k.resetState, FlipFlopKind::D);
                   }});
    all.push_back({"JK", "detector_jk", [=] {
                     const Machine k = detector();
                     return FromOptimum(k, k.resetState, FlipFlopKind::JK);
                   }});
    all.push_back({"PortNamesFromTheFile", "detector_ports", [=] {
                     Machine k = detector();
                     // Neither "bit in" nor the Verilog keyword "reg" can stand as a port name.
                     // The testbench gets the cleaned names from PortNames, so this case fails if
                     // a writer cleans them differently.
                     k.inputNames = {"bit in"};
                     k.outputNames = {"found", "reg"};
                     return FromOptimum(k, k.resetState, FlipFlopKind::T);
                   }});
    // The path has a folder with a space and a file name with a leading digit, a space, a hyphen
    // and a semicolon, so the name must be cleaned before the testbench can instantiate the
    // module.
    all.push_back(
        {"NamesThatAreNotIdentifiers", ModuleNameFromPath("../odd dir/3 odd-names;x.kiss2"), [] {
           const Machine odd = FromFile("odd_names.kiss2");
           return FromOptimum(odd, odd.resetState, FlipFlopKind::D);
         }});
    return all;
  }();
  return cases;
}

// ---- the walk --------------------------------------------------------------

struct Step {
  bool reset = false;
  int u = 0;
  // True by default so that reset steps check the start code. It is false where the machine gives
  // no next state, and want is then ignored.
  bool checkState = true;
  uint8_t want = 0;  // the code after the clock edge
  // Bit k - 1 belongs to output k. A reset step leaves this at 0, and the testbench compares no
  // outputs during it.
  uint16_t care = 0;
  uint16_t value = 0;  // the outputs before the edge
};

// For every (state, input) reachable from the start state that gives a next
// state or cared outputs: reset, the shortest way there, then that input.
std::vector<Step> Walk(const EncodedMachine& e) {
  // Works in two passes: a breadth-first search records the shortest input path to each reachable
  // state, then the steps are written out state by state. States count from 1 throughout, as in
  // View.
  const View m = ViewOf(e.machine);
  // Without a reset state the walk starts at the first state, the one whose code rst loads in the
  // export.
  const int32_t start = e.machine.resetState != kNoState ? e.machine.resetState + 1 : 1;
  // One entry more than there are states, so that states from 1 index it directly; entry 0 is
  // unused.
  std::vector<std::vector<std::pair<int32_t, int>>> path(static_cast<size_t>(m.nstates) + 1);
  std::vector<bool> seen(static_cast<size_t>(m.nstates) + 1);
  std::vector<int32_t> order{start};
  seen[static_cast<size_t>(start)] = true;
  // order is both the queue and the result. It grows inside the loop, so it is read by index:
  // push_back may move the elements and would invalidate an iterator.
  for (size_t i = 0; i < order.size(); ++i) {
    const int32_t s = order[i];
    for (int u = 0; u < 2; ++u) {
      if (!HasNext(m, u, s - 1)) continue;
      const int32_t n = m.next[u][s - 1];
      if (seen[static_cast<size_t>(n)]) continue;
      // Marked when queued, not when visited, so a state enters the queue once and keeps the first
      // path found, which is a shortest one.
      seen[static_cast<size_t>(n)] = true;
      // The path to n is the path to s plus one move. If start state 1 goes to 3 on input 1,
      // path[3] is {(1, 1)}, and a state first reached from 3 on input 0 gets {(1, 1), (3, 0)}.
      path[static_cast<size_t>(n)] = path[static_cast<size_t>(s)];
      path[static_cast<size_t>(n)].push_back({s, u});
      order.push_back(n);
    }
  }
  auto code = [&](int32_t s) {
    return static_cast<uint8_t>(e.result.encoding.codes[static_cast<size_t>(s - 1)]);
  };
  auto move = [&](int32_t s, int u) {
    Step step;
    step.u = u;
    // With no next state any code may follow the edge, so only the outputs are checked and the 0
    // in want is a filler.
    step.checkState = HasNext(m, u, s - 1);
    step.want = step.checkState ? code(m.next[u][s - 1]) : 0;
    step.care = m.outputCare[u][s - 1];
    // Bits the machine does not care about are cleared, so they show as 0 in the failure message.
    step.value = static_cast<uint16_t>(m.outputValue[u][s - 1] & step.care);
    return step;
  };
  std::vector<Step> steps;
  for (const int32_t s : order) {
    for (int u = 0; u < 2; ++u) {
      // A pair with neither a next state nor a cared output gives the simulation nothing to
      // compare.
      if (!HasNext(m, u, s - 1) && m.outputCare[u][s - 1] == 0) continue;
      // Each pair starts from reset, because a move without a next state leaves the design in a
      // code that the machine does not define. The moves along the path are checked again as well.
      Step reset;
      reset.reset = true;
      reset.want = code(start);
      steps.push_back(reset);
      for (const auto& [ps, pu] : path[static_cast<size_t>(s)]) steps.push_back(move(ps, pu));
      steps.push_back(move(s, u));
    }
  }
  return steps;
}

// Gives a Verilog binary literal with the top bit first: Bits(5, 3) is "3'b101".
std::string Bits(uint32_t value, int width) {
  std::string out = std::to_string(width) + "'b";
  for (int i = width - 1; i >= 0; --i) out += (value >> i) & 1 ? '1' : '0';
  return out;
}

// fromAbc: the module is ABC's reading of the BLIF, with a clock input
// called clock, no reset input and latches named x1..x3; it is reset by
// setting the latches, and its initial values are checked first.
std::string Testbench(const Case& c, bool fromAbc, const std::vector<Step>& steps) {
  // Builds a module tb that instantiates the design as dut, defines one task that performs and
  // checks a step, and calls it once for each entry of steps.
  const EncodedMachine& e = c.encoded;
  std::string tb =
      "`timescale 1ns/1ns\nmodule tb;\n  reg clk = 0, rst = 0, u = 0;\n  wire [15:0] z;\n"
      "  integer errors = 0, n = 0;\n";
  // Both forms put x1 in the top bit, which matches the order of Bits. ABC's module has no state
  // port, so its latches are read by hierarchical name.
  tb += fromAbc ? "  wire [2:0] state = {dut.x1, dut.x2, dut.x3};\n" : "  wire [2:0] state;\n";
  const Machine& m = e.machine;
  // The list holds the input's name first and then the outputs', so ports[0] is the input and
  // ports[k] is output k.
  const std::vector<std::string> ports =
      PortNames(m.inputNames, 1, m.outputNames, m.outputCount, 3);
  tb += "  " + c.module + " dut(" +
        (fromAbc ? ".clock(clk)" : ".clk(clk), .rst(rst), .state(state)") + ", ." + ports[0] +
        "(u)";
  // Wires of z beyond outputCount stay unconnected. Their care bits are 0, and an unknown bit
  // ANDed with 0 is 0, so they cannot fail the comparison.
  for (int32_t k = 1; k <= m.outputCount; ++k) {
    tb += ", ." + ports[static_cast<size_t>(k)] + "(z[" + std::to_string(k - 1) + "])";
  }
  tb += ");\n";
  tb +=
      "  task step(input r, input uu, input chk, input [2:0] want, input [15:0] care, input [15:0] "
      "value);\n"
      "    begin\n"
      "      u = uu;\n";
  // want is {x1, x2, x3}: for 3'b110 the latches x1 and x2 are set and x3 is cleared. The exported
  // Verilog instead gets a full clock pulse with rst high, and rst falls only after the clock has.
  tb += fromAbc ? "      if (r) begin dut.x1 = want[2]; dut.x2 = want[1]; dut.x3 = want[0]; end\n"
                : "      if (r) begin rst = 1; #1 clk = 1; #1 clk = 0; rst = 0; end\n";
  // The outputs depend on the state and the current input, so they are compared after u settles
  // and before the rising edge; the state is compared after it. The operators !== make an unknown
  // bit count as a mismatch, where != would give an unknown result and skip the failure branch.
  tb +=
      "      else begin\n"
      "        #1;\n"
      "        if (((z ^ value) & care) !== 16'd0) begin\n"
      "          $display(\"FAIL step %0d: outputs %b, want %b where %b\", n, z, value, care);\n"
      "          errors = errors + 1;\n"
      "        end\n"
      "        clk = 1; #1 clk = 0;\n"
      "      end\n"
      "      #1;\n"
      "      if (chk && state !== want) begin\n"
      "        $display(\"FAIL step %0d: state %b, want %b\", n, state, want);\n"
      "        errors = errors + 1;\n"
      "      end\n"
      "      n = n + 1;\n"
      "    end\n"
      "  endtask\n"
      "  initial begin\n";
  // Without a reset state the BLIF gives its latches an unknown initial value, so there is nothing
  // to compare. The check must come before the first step, which overwrites the latches.
  if (fromAbc && e.machine.resetState != kNoState) {
    tb += "    #1 if (state !== " +
          Bits(e.result.encoding.codes[static_cast<size_t>(e.machine.resetState)], 3) +
          ") begin $display(\"FAIL initial state %b\", state); errors = errors + 1; end\n";
  }
  for (const Step& s : steps) {
    // to_string turns each bool into 0 or 1, so a reset to code 2 begins step(1, 0, 1, 3'b010.
    tb += "    step(" + std::to_string(s.reset) + ", " + std::to_string(s.u) + ", " +
          std::to_string(s.checkState) + ", " + Bits(s.want, 3) + ", " + Bits(s.care, 16) + ", " +
          Bits(s.value, 16) + ");\n";
  }
  // PASS is printed only when the run gets this far without an error. Simulate looks for this word
  // and for FAIL, so both must keep their spelling.
  tb +=
      "    if (errors == 0) $display(\"PASS %0d steps\", n);\n"
      "    $finish;\n"
      "  end\n"
      "endmodule\n";
  return tb;
}

// iverilog and vvp on the design and its testbench; "" when all passed.
std::string Simulate(const std::string& iverilog, const std::string& vvp, const TempDir& dir,
                     const std::string& design, const std::string& testbench) {
  // Both files go into dir under fixed names, so a second call with the same folder overwrites the
  // first. A failure text carries the tool's output and the design, since the folder is gone once
  // the test ends.
  dir.Write("design.v", design);
  dir.Write("tb.v", testbench);
  const ToolRun compiled =
      RunTool({iverilog, "-g2005", "-Wall", "-o", "sim", "tb.v", "design.v"}, dir.path());
  // Only the exit code decides; warnings from -Wall alone do not fail the test.
  if (compiled.exitCode != 0) return "iverilog: " + compiled.output + "\n" + design;
  const ToolRun ran = RunTool({vvp, "-n", "sim"}, dir.path());
  // The exit code is not enough, because a testbench that found mismatches still ends normally
  // through $finish. Requiring PASS also catches a simulation that stopped early without printing
  // anything.
  if (ran.exitCode != 0 || ran.output.find("PASS") == std::string::npos ||
      ran.output.find("FAIL") != std::string::npos) {
    return "vvp: " + ran.output + "\n" + design;
  }
  return {};
}

// GoogleTest finds this by its name and argument type. Without it a failing case would be printed
// as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Exported : public ::testing::TestWithParam<Case> {};

TEST_P(Exported, VerilogSimulatesTheMachine) {
  // The macro declares the variable and may leave the test by FAIL or GTEST_SKIP, so it has to
  // stand in the test body itself; in a helper it would only return from the helper.
  REQUIRE_TOOL(iverilog, "iverilog");
  REQUIRE_TOOL(vvp, "vvp");
  // Encoded after the tool checks, so that a skipped test does not spend time on a search.
  const Case c = Encoded(GetParam());
  const std::string verilog = ExportVerilog(c.encoded.machine, c.encoded.result, c.module);
  TempDir dir;
  // Simulate returns an empty string on success, so a mismatch here prints the simulator's log and
  // the design.
  EXPECT_EQ(Simulate(iverilog, vvp, dir, verilog, Testbench(c, false, Walk(c.encoded))), "");
}

TEST_P(Exported, BlifIsReadAndSimulatesTheMachine) {
  REQUIRE_TOOL(yosys, "yosys");
  REQUIRE_TOOL(abc, "yosys-abc");
  REQUIRE_TOOL(iverilog, "iverilog");
  REQUIRE_TOOL(vvp, "vvp");
  const Case c = Encoded(GetParam());
  const std::string blif = ExportBlif(c.encoded.machine, c.encoded.result, c.module);
  TempDir dir;
  dir.Write("machine.blif", blif);
  // hierarchy -check and check -assert make Yosys exit with an error on unresolved modules or on
  // problems in the netlist, so the exit code covers more than parsing.
  const ToolRun read = RunTool(
      {yosys, "-q", "-p", "read_blif machine.blif; hierarchy -check; check -assert"}, dir.path());
  ASSERT_EQ(read.exitCode, 0) << read.output << blif;
  // ABC translates the BLIF to Verilog, so the simulation below tests what ABC understood, not the
  // text that was written.
  const ToolRun written =
      RunTool({abc, "-c", "read_blif machine.blif; write_verilog abc.v"}, dir.path());
  ASSERT_EQ(written.exitCode, 0) << written.output << blif;
  std::string design = test::ReadFile(dir.path() / "abc.v");
  if (c.encoded.machine.outputCount == 0) {
    // ABC ends an empty output list with a comma; Verilog does not take it.
    const size_t comma = design.find(",\n     );");
    // Only the comma is erased; the rest of the matched text stays. If it is not found, the design
    // is used unchanged.
    if (comma != std::string::npos) design.erase(comma, 1);
  }
  EXPECT_EQ(Simulate(iverilog, vvp, dir, design, Testbench(c, true, Walk(c.encoded))), "") << blif;
}

// A synthesis flow keeps the latches as flip-flops on clk, not as
// global-clock ones. The state nets are kept: without outputs nothing else
// would hold the flip-flops.
TEST_P(Exported, BlifSynthesisesToClockedFlipFlops) {
  REQUIRE_TOOL(yosys, "yosys");
  const Case c = Encoded(GetParam());
  const std::string blif = ExportBlif(c.encoded.machine, c.encoded.result, c.module);
  TempDir dir;
  dir.Write("machine.blif", blif);
  // The first count requires three rising-edge flip-flops. The second takes the cells one step out
  // from the net clk and intersects them with those flip-flops, so three again means that all of
  // them hang on clk. The last one rules out global-clock cells. A failed assertion gives a
  // non-zero exit code.
  const ToolRun synth = RunTool(
      {yosys, "-q", "-p",
       "read_blif machine.blif; setattr -set keep 1 w:x1 w:x2 w:x3; synth -top " + c.module +
           "; select -assert-count 3 t:$_DFF_P_"
           "; select -assert-count 3 w:clk %co1 t:$_DFF_P_ %i"
           "; select -assert-none t:$_FF_"},
      dir.path());
  EXPECT_EQ(synth.exitCode, 0) << synth.output << blif;
}

TEST_P(Exported, Kiss2ReadsBackAsTheSameMachineAndCodes) {
  const Case c = Encoded(GetParam());
  const EncodedMachine& e = c.encoded;
  const std::string text = ExportKiss2(e.machine, e.result);
  // Read with the reader's default limits, unlike the files in FromFile.
  const Kiss2File k = ReadKiss2(text, "export.kiss2");
  const Machine& m = e.machine;
  // Fatal, because the loop below indexes the machine and the codes that were read by the states
  // of the original.
  ASSERT_EQ(k.machine.StateCount(), m.StateCount()) << text;
  ASSERT_EQ(k.machine.outputCount, m.outputCount) << text;
  EXPECT_EQ(k.machine.stateNames, m.stateNames) << text;
  EXPECT_EQ(k.machine.resetState, m.resetState) << text;
  for (int32_t s = 0; s < m.StateCount(); ++s) {
    const uint32_t code = e.result.encoding.codes[static_cast<size_t>(s)];
    // Bits gives "3'b101" for code 5, and substr(3) drops the "3'b" to leave the plain digits that
    // KISS2 holds.
    EXPECT_EQ(k.codes[static_cast<size_t>(s)], Bits(code, 3).substr(3)) << text;
    for (uint32_t u = 0; u < 2; ++u)
      EXPECT_EQ(ResponseAt(k.machine, s, u), ResponseAt(m, s, u)) << text;
  }
}

// The case's name replaces the running index in the test's name, as in
// Machines/Exported.VerilogSimulatesTheMachine/JK, so one case can be picked by a filter that
// survives reordering.
INSTANTIATE_TEST_SUITE_P(Machines, Exported, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& p) {
                           return std::string(p.param.name);
                         });

TEST(Export, HeadersAndResetValues) {
  const Machine detector = FromFile("detector.kiss2");
  EncodedMachine e = FromCatalogue(detector, detector.resetState);
  const std::string verilog = ExportVerilog(e.machine, e.result, "detector");
  // Compares the text up to and including the first ");", which closes the port list, so the order
  // and layout of the ports are fixed here.
  EXPECT_EQ(
      verilog.substr(0, verilog.find(");") + 2),
      "module detector (\n  input clk,\n  input rst,\n  input u,\n  output z1,\n  output z2,\n"
      "  output [2:0] state\n);");
  const std::string reset = "{x1, x2, x3} <= S_idle;";
  EXPECT_NE(verilog.find(reset), std::string::npos) << verilog;

  // Relies on idle being state 0 of the file and also its reset state, as the S_idle expected
  // above does.
  const uint32_t idle = e.result.encoding.codes[0];
  std::string latches;
  // x1 is the code's top bit, so latch v takes bit 3 - v: for code 6, binary 110, the initial
  // values are 1, 1 and 0.
  for (int v = 1; v <= 3; ++v) {
    latches += ".latch D" + std::to_string(v) + " x" + std::to_string(v) + " re clk" +
               ((idle >> (3 - v)) & 1 ? " 1\n" : " 0\n");
  }
  const std::string blif = ExportBlif(e.machine, e.result, "detector");
  // The first .names begins the logic, so this compares only the header and the latches.
  EXPECT_EQ(blif.substr(0, blif.find(".names")),
            ".model detector\n.inputs u clk\n.outputs z1 z2\n" + latches);

  // Without a reset state the initial value is unknown.
  e.machine.resetState = kNoState;
  // Only the machine's reset state changed; the encoding is still the one made above.
  EXPECT_NE(ExportBlif(e.machine, e.result, "detector")
                .find(".latch D1 x1 re clk 3\n.latch D2 x2 re clk 3\n.latch D3 x3 re clk 3\n"),
            std::string::npos);
  // Without a reset state rst loads state A's code.
  EXPECT_NE(ExportVerilog(e.machine, e.result, "detector").find(reset), std::string::npos);
}

TEST(Export, PortNamesAreTheFilesCleaned) {
  const Machine detector = FromFile("detector.kiss2");
  EncodedMachine e = FromCatalogue(detector, detector.resetState);
  struct PortCase {
    std::vector<std::string> input;
    std::vector<std::string> outputs;
    // The expected names, input first and then the two outputs, in the order PortNames returns
    // them.
    std::vector<std::string> ports;
  };
  // Names are settled in order, input first. In the last case a.b becomes a_b; the output a_b then
  // clashes and gets p_a_b; the output a.b also cleans to a_b, finds p_a_b taken as well and ends
  // as p_a_b_. Empty lists give the default names.
  const PortCase cases[] = {
      {{}, {}, {"u", "z1", "z2"}},
      {{"go"}, {"found", "last"}, {"go", "found", "last"}},
      // Cleaned; clear of keywords, the writers' own nets and each other.
      {{"bit in"}, {"reg", "x1"}, {"bit_in", "p_reg", "p_x1"}},
      {{"clk"}, {"1st", "p_clk"}, {"p_clk", "p_1st", "p_p_clk"}},
      {{"a.b"}, {"a_b", "a.b"}, {"a_b", "p_a_b", "p_a_b_"}},
  };
  for (const PortCase& c : cases) {
    // The names go into the machine as well as straight into PortNames, so one expected list holds
    // for the function and for both writers.
    e.machine.inputNames = c.input;
    e.machine.outputNames = c.outputs;
    SCOPED_TRACE(c.ports[0]);
    EXPECT_EQ(PortNames(c.input, 1, c.outputs, 2, 3), c.ports);
    const std::string verilog = ExportVerilog(e.machine, e.result, "detector");
    EXPECT_NE(verilog.find("  input rst,\n  input " + c.ports[0] + ",\n  output " + c.ports[1] +
                           ",\n  output " + c.ports[2] + ",\n  output [2:0] state\n"),
              std::string::npos)
        << verilog;
    EXPECT_NE(verilog.find("  assign " + c.ports[1] + " = "), std::string::npos) << verilog;
    const std::string blif = ExportBlif(e.machine, e.result, "detector");
    // The BLIF lists clk after the input, while the Verilog port list starts with it.
    EXPECT_NE(blif.find(".inputs " + c.ports[0] + " clk\n.outputs " + c.ports[1] + " " +
                        c.ports[2] + "\n"),
              std::string::npos)
        << blif;
  }
}

TEST(Export, ModuleNamesAreIdentifiers) {
  // Both slash and backslash separate folders, and only the last extension is dropped, so a.b.kiss
  // gives a_b. A keyword or a leading digit gets the prefix fsm_, and a name with nothing usable
  // left falls back to ormelo_fsm.
  const std::pair<const char*, const char*> cases[] = {
      {"", "ormelo_fsm"},
      {"-", "ormelo_fsm"},
      {"machines/traffic.kiss2", "traffic"},
      {"C:\\work\\a.b.kiss", "a_b"},
      {"dir/my machine;$(x).kiss2", "my_machine___x_"},
      {"module.kiss2", "fsm_module"},
      {"3bit.kiss2", "fsm_3bit"},
      {"---.kiss2", "ormelo_fsm"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(ModuleNameFromPath(path), name) << path;
}

// Two input rows of a state are one '-' row only when they agree on the
// next state and on every output, cared for or not.
TEST(Export, Kiss2MergesOnlyRowsThatAgree) {
  Machine m;
  m.stateNames = {"a", "b"};
  // Output 1 is bit 0 and is printed first. Value 0b01 with care 0b01 prints as "1-", the same
  // value with care 0b11 as "10", and 0b10 with care 0b11 as "01".
  m.outputCount = 2;
  // a: "1-" then "10"; b: "01" both times.
  m.transitions = {{InputCube{0, 1}, 0, 1, 0b01, 0b01, 0},
                   {InputCube{1, 1}, 0, 1, 0b01, 0b11, 0},
                   {InputCube{0, 0}, 1, 0, 0b10, 0b11, 0}};
  EncodingResult e;
  // Codes set by hand: the KISS2 rows under test come from the machine, so no search is needed.
  e.encoding = {3, {0, 1}};
  const std::string text = ExportKiss2(m, e);
  // The rows of a share the next state but differ in whether the second output is cared for, so
  // they stay two rows. Those of b agree in full and become one.
  EXPECT_NE(text.find("\n0 a b 1-\n1 a b 10\n- b a 01\n"), std::string::npos) << text;
}

// Names that reduce to one identifier still get a localparam each.
TEST(Export, StateIdentifiersStayApart) {
  Machine m;
  // The first two names clean to a_b, which the third already is, so the writer has to tell three
  // equal identifiers apart.
  m.stateNames = {"a-b", "a+b", "a_b"};
  m.transitions = {{InputCube{0, 1}, 0, 1, 0, 0, 0},
                   {InputCube{0, 1}, 1, 2, 0, 0, 0},
                   {InputCube{0, 1}, 2, 0, 0, 0, 0}};
  const EncodedMachine e = FromOptimum(m, kNoState, FlipFlopKind::D);
  const std::string verilog = ExportVerilog(e.machine, e.result, "m");
  std::vector<std::string> names;
  // Collects the word after each three-bit localparam. A localparam of another width is not
  // matched and would make the count below fail.
  for (size_t at = verilog.find("localparam [2:0] "); at != std::string::npos;
       at = verilog.find("localparam [2:0] ", at + 1)) {
    // 17 is the length of "localparam [2:0] ", so start is the first character of the name.
    const size_t start = at + 17;
    names.push_back(verilog.substr(start, verilog.find(' ', start) - start));
  }
  ASSERT_EQ(names.size(), 3u) << verilog;
  // Sorting brings equal names together, so adjacent_find would meet any duplicate.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << verilog;
}

// ---- machines of any shape -------------------------------------------------

// One clock of the simulation over any number of inputs, outputs and bits:
// either a reset or an input point, then the state code wanted after the
// edge and the outputs wanted before it where the machine cares.
struct AnyStep {
  bool reset = false;
  uint32_t input = 0;
  bool checkState = true;
  uint32_t want = 0;
  // Holds up to 64 outputs, with output k in bit k - 1, as in Step.
  uint64_t care = 0;
  uint64_t value = 0;
};

// States count from 0 here, not from 1 as in Walk. The fallback to state 0 matches the code that
// rst loads when a machine has no reset state.
int32_t StartOf(const Machine& m) { return m.resetState != kNoState ? m.resetState : 0; }

// Leaves care at 0 and checkState true, so a reset checks the start code and no outputs.
AnyStep Reset(const EncodedMachine& e) {
  AnyStep step;
  step.reset = true;
  step.want = e.result.encoding.codes[static_cast<size_t>(StartOf(e.machine))];
  return step;
}

// The counterpart of the move lambda in Walk for any number of inputs. The step takes its expected
// values from the machine, not from the exported text, so the simulation compares two independent
// descriptions.
AnyStep Move(const EncodedMachine& e, int32_t state, uint32_t input) {
  const Response r = ResponseAt(e.machine, state, input);
  AnyStep step;
  step.input = input;
  step.checkState = r.to != kNoState;
  step.want = step.checkState ? e.result.encoding.codes[static_cast<size_t>(r.to)] : 0;
  step.care = r.outputCare;
  step.value = r.outputValue & r.outputCare;
  return step;
}

// Every specified (state, input point) reachable from reset: reset, the
// shortest way there, then that point.
std::vector<AnyStep> WalkEveryPoint(const EncodedMachine& e) {
  // The same search as in Walk, but with states from 0 and every input point tried in each state.
  const Machine& m = e.machine;
  // Two inputs give 4 points and eight give 256, each tried in each reachable state with its own
  // reset and path, so this suits machines with few inputs.
  const uint32_t points = 1u << m.inputCount;
  std::vector<std::vector<std::pair<int32_t, uint32_t>>> path(static_cast<size_t>(m.StateCount()));
  std::vector<bool> seen(static_cast<size_t>(m.StateCount()));
  std::vector<int32_t> order{StartOf(m)};
  seen[static_cast<size_t>(StartOf(m))] = true;
  for (size_t i = 0; i < order.size(); ++i) {
    const int32_t s = order[i];
    for (uint32_t u = 0; u < points; ++u) {
      const int32_t n = ResponseAt(m, s, u).to;
      if (n == kNoState || seen[static_cast<size_t>(n)]) continue;
      seen[static_cast<size_t>(n)] = true;
      path[static_cast<size_t>(n)] = path[static_cast<size_t>(s)];
      path[static_cast<size_t>(n)].push_back({s, u});
      order.push_back(n);
    }
  }
  std::vector<AnyStep> steps;
  for (const int32_t s : order)
    for (uint32_t u = 0; u < points; ++u) {
      // Points that the machine leaves unspecified have nothing to check.
      if (!ResponseAt(m, s, u).Specified()) continue;
      steps.push_back(Reset(e));
      for (const auto& [ps, pu] : path[static_cast<size_t>(s)]) steps.push_back(Move(e, ps, pu));
      steps.push_back(Move(e, s, u));
    }
  return steps;
}

// Random input points from reset, back to reset where the machine gives no
// next state and now and then besides.
std::vector<AnyStep> WalkAtRandom(const EncodedMachine& e, int32_t count, uint32_t seed) {
  const Machine& m = e.machine;
  // mt19937 gives the same numbers for the same seed on every platform, so a failing walk can be
  // repeated exactly.
  std::mt19937 random(seed);
  std::vector<AnyStep> steps{Reset(e)};
  int32_t state = StartOf(m);
  for (int32_t i = 0; i < count; ++i) {
    // Keeps the low inputCount bits: for 8 inputs the mask is 255. The shift is done in 64 bits so
    // that 32 inputs would not overflow it.
    const uint32_t input =
        static_cast<uint32_t>(random()) & static_cast<uint32_t>((uint64_t{1} << m.inputCount) - 1);
    steps.push_back(Move(e, state, input));
    state = ResponseAt(m, state, input).to;
    // After a move without a next state the design's code is unknown, so a reset has to follow
    // before anything more can be checked. Otherwise about one move in 64 is followed by a reset.
    // These resets are extra to count.
    if (state == kNoState || random() % 64 == 0) {
      steps.push_back(Reset(e));
      state = StartOf(m);
    }
  }
  return steps;
}

// Like Bits, but wide enough for the 64-bit output masks.
std::string BitsOf(uint64_t value, int32_t width) {
  std::string out = std::to_string(width) + "'b";
  for (int32_t i = width - 1; i >= 0; --i) out += (value >> i) & 1 ? '1' : '0';
  return out;
}

// The exported module driven through the steps; its ports are u or
// u1..uk (u1 the input point's top bit), z1..zm and state[K-1:0].
std::string AnyTestbench(const EncodedMachine& e, const std::string& module,
                         const std::vector<AnyStep>& steps) {
  // The port names are written out here and not taken from PortNames, so the machine must not
  // carry names of its own.
  const Machine& m = e.machine;
  const int32_t inputs = m.inputCount;
  // A machine without outputs would give the range [-1:0]. One bit is kept instead and tied to 0
  // below, so the task's comparison still has something to work on.
  const int32_t width = std::max(m.outputCount, 1);
  const int32_t bits = e.result.encoding.bits;
  const std::string in = "[" + std::to_string(inputs - 1) + ":0]";
  const std::string out = "[" + std::to_string(width - 1) + ":0]";
  const std::string code = "[" + std::to_string(bits - 1) + ":0]";
  std::string tb = "`timescale 1ns/1ns\nmodule tb;\n  reg clk = 0, rst = 0;\n  reg " + in +
                   " u = 0;\n  wire " + out + " z;\n  wire " + code +
                   " state;\n  integer errors = 0, n = 0;\n";
  if (m.outputCount == 0) tb += "  assign z = 1'b0;\n";
  tb += "  " + module + " dut(.clk(clk), .rst(rst), .state(state)";
  // With two inputs, u1 is wired to u[1] and u2 to u[0], so a step's input is written as one
  // number with u1 on top.
  for (int32_t i = 0; i < inputs; ++i) {
    tb += inputs == 1
              ? ", .u(u[0])"
              : ", .u" + std::to_string(i + 1) + "(u[" + std::to_string(inputs - 1 - i) + "])";
  }
  for (int32_t k = 1; k <= m.outputCount; ++k)
    tb += ", .z" + std::to_string(k) + "(z[" + std::to_string(k - 1) + "])";
  // The order within a step is that of Testbench: settle, compare the outputs, clock, compare the
  // state. The vectors here take their widths from the machine and the encoding.
  tb += ");\n  task step(input r, input " + in + " uu, input chk, input " + code + " want, input " +
        out + " care, input " + out + " value);\n" +
        "    begin\n"
        "      u = uu;\n"
        "      if (r) begin rst = 1; #1 clk = 1; #1 clk = 0; rst = 0; end\n"
        "      else begin\n"
        "        #1;\n"
        "        if (((z ^ value) & care) !== 0) begin\n"
        "          $display(\"FAIL step %0d: outputs %b, want %b where %b\", n, z, value, care);\n"
        "          errors = errors + 1;\n"
        "        end\n"
        "        clk = 1; #1 clk = 0;\n"
        "      end\n"
        "      #1;\n"
        "      if (chk && state !== want) begin\n"
        "        $display(\"FAIL step %0d: state %b, want %b\", n, state, want);\n"
        "        errors = errors + 1;\n"
        "      end\n"
        "      n = n + 1;\n"
        "    end\n"
        "  endtask\n"
        "  initial begin\n";
  for (const AnyStep& s : steps) {
    tb += "    step(" + std::to_string(s.reset) + ", " + BitsOf(s.input, inputs) + ", " +
          std::to_string(s.checkState) + ", " + BitsOf(s.want, bits) + ", " +
          BitsOf(s.care, width) + ", " + BitsOf(s.value, width) + ");\n";
  }
  tb +=
      "    if (errors == 0) $display(\"PASS %0d steps\", n);\n"
      "    $finish;\n"
      "  end\n"
      "endmodule\n";
  return tb;
}

// As in FromOptimum, the search gets a copy without the reset state and is told of it through the
// options, while the returned machine keeps it.
EncodedMachine FromSearch(const Machine& machine) {
  Machine free = machine;
  free.resetState = kNoState;
  EncodingOptions options;
  options.resetState = machine.resetState;
  // The search is given a time limit, so a caller that needs the optimum must check result.proven
  // itself.
  options.timeLimitSeconds = 30;
  const std::optional<EncodingResult> best = FindBestEncoding(free, options);
  if (!best) ADD_FAILURE() << "no encoding";
  return {machine, best ? *best : EncodingResult{}};
}

// A machine far beyond proof, coded state by state: the codes need not be
// good, only the export right.
EncodedMachine InStateOrder(const Machine& machine) {
  // State s gets code s in the fewest bits that can tell the states apart: 20 states need 5, since
  // 4 bits give only 16 codes.
  Encoding encoding{MinimumCodeBits(machine.StateCount()), {}};
  for (int32_t s = 0; s < machine.StateCount(); ++s)
    encoding.codes.push_back(static_cast<uint32_t>(s));
  EncodingOptions options;
  options.resetState = machine.resetState;
  // Turns the bare codes into the EncodingResult that the writers take.
  const std::optional<EncodingResult> costed = CostEncoding(machine, encoding, options);
  if (!costed) ADD_FAILURE() << "the codes do not fit";
  return {machine, costed ? *costed : EncodingResult{}};
}

TEST(ExportAnyShape, TwoInputVerilogWalksEveryReachableTransition) {
  REQUIRE_TOOL(iverilog, "iverilog");
  REQUIRE_TOOL(vvp, "vvp");
  const EncodedMachine e = FromSearch(FromFile("two_inputs.kiss2"));
  ASSERT_TRUE(e.result.proven);
  const std::string verilog = ExportVerilog(e.machine, e.result, "two_inputs");
  EXPECT_NE(
      verilog.find("  input u1,\n  input u2,\n  output z1,\n  output z2,\n  output [1:0] state\n"),
      std::string::npos)
      << verilog;
  const std::vector<AnyStep> steps = WalkEveryPoint(e);
  // Guards against a walk that ends after a few steps and would let the simulation pass almost
  // unchecked.
  ASSERT_GT(steps.size(), 20u);
  TempDir dir;
  EXPECT_EQ(Simulate(iverilog, vvp, dir, verilog, AnyTestbench(e, "two_inputs", steps)), "");
}

TEST(ExportAnyShape, LargeMachineVerilogFollowsRandomInputs) {
  REQUIRE_TOOL(iverilog, "iverilog");
  REQUIRE_TOOL(vvp, "vvp");
  const Machine s1 = FromFile("s1.kiss2");
  // Pins the size of the data file, since the five-bit state port expected below follows from it.
  ASSERT_EQ(s1.StateCount(), 20);
  ASSERT_EQ(s1.inputCount, 8);
  const EncodedMachine e = InStateOrder(s1);
  const std::string verilog = ExportVerilog(e.machine, e.result, "s1");
  EXPECT_NE(verilog.find("  output [4:0] state\n"), std::string::npos);
  TempDir dir;
  // All points would be up to 20 times 256, or 5120, pairs, each with a reset and a path, so 3000
  // random moves are used instead.
  EXPECT_EQ(Simulate(iverilog, vvp, dir, verilog, AnyTestbench(e, "s1", WalkAtRandom(e, 3000, 7))),
            "");
}

// The KISS2 export of a machine of several inputs reads back as the same
// machine at every point, with codes of the encoding's width.
TEST(ExportAnyShape, Kiss2ReadsBackAtEveryPoint) {
  for (const char* name : {"two_inputs.kiss2", "s1.kiss2"}) {
    SCOPED_TRACE(name);
    const Machine m = FromFile(name);
    const EncodedMachine e = InStateOrder(m);
    const std::string text = ExportKiss2(e.machine, e.result);
    // Needs the same limits that FromFile used to read the machine in the first place.
    const Kiss2File k = ReadKiss2(text, "export.kiss2", kKiss2ModelLimits);
    ASSERT_EQ(k.machine.StateCount(), m.StateCount());
    EXPECT_EQ(k.machine.stateNames, m.stateNames);
    EXPECT_EQ(k.machine.inputCount, m.inputCount);
    EXPECT_EQ(k.machine.outputCount, m.outputCount);
    EXPECT_EQ(k.machine.resetState, m.resetState);
    for (int32_t s = 0; s < m.StateCount(); ++s) {
      // The prefix of a literal is as long as the width's digits plus two: 5'b01101 loses three
      // characters, while a width of 10 or more loses four.
      EXPECT_EQ(k.codes[static_cast<size_t>(s)],
                BitsOf(e.result.encoding.codes[static_cast<size_t>(s)], e.result.encoding.bits)
                    .substr(e.result.encoding.bits < 10 ? 3 : 4));
      // Fatal, so that one wrong row does not print up to 5120 failures for the larger machine.
      for (uint32_t u = 0; u < (1u << m.inputCount); ++u)
        ASSERT_EQ(ResponseAt(k.machine, s, u), ResponseAt(m, s, u))
            << "state " << s << " input " << u;
    }
  }
}

// The minimised machine's Verilog, from reset on random inputs, gives every
// output the given machine's lines specify, step by step, until the given
// machine has no next state.
TEST(ExportAnyShape, MinimisedMachineVerilogDoesWhatTheGivenOneSpecifies) {
  REQUIRE_TOOL(iverilog, "iverilog");
  REQUIRE_TOOL(vvp, "vvp");
  for (const char* name : {"bbsse.kiss2", "detector.kiss2", "odd_names.kiss2"}) {
    SCOPED_TRACE(name);
    const Machine given = FromFile(name);
    const std::optional<StateMinimisation> found = MinimiseStates(given);
    ASSERT_TRUE(found);
    // If no state were merged, the test would compare the machine with itself and say nothing
    // about minimisation.
    ASSERT_LT(found->statesAfter, given.StateCount());
    // The design under test is the minimised machine, while the steps below are worked out on the
    // given one.
    const EncodedMachine e = InStateOrder(found->machines[0].machine);
    const int32_t start = StartOf(given);
    std::mt19937 random(11);
    std::vector<AnyStep> steps{Reset(e)};
    int32_t state = start;
    for (int32_t i = 0; i < 2000; ++i) {
      AnyStep step;
      step.input = static_cast<uint32_t>(random()) &
                   static_cast<uint32_t>((uint64_t{1} << given.inputCount) - 1);
      const Response r = ResponseAt(given, state, step.input);
      // The reset steps still check the code, because Reset takes it from e.
      step.checkState = false;  // the codes are the minimised machine's
      // Only what the given machine specifies is compared. The minimised machine may fix outputs
      // that the given one leaves open.
      step.care = r.outputCare;
      step.value = r.outputValue & r.outputCare;
      steps.push_back(step);
      // Follows the given machine's states. The design is in a state that stands for this one, so
      // its outputs must agree wherever the given machine cares.
      state = r.to;
      if (state == kNoState || random() % 64 == 0) {
        steps.push_back(Reset(e));
        state = start;
      }
    }
    TempDir dir;
    const std::string verilog = ExportVerilog(e.machine, e.result, "minimised");
    EXPECT_EQ(Simulate(iverilog, vvp, dir, verilog, AnyTestbench(e, "minimised", steps)), "");
  }
}

// Graphviz reads the state diagram, and every state is drawn.
TEST(ExportAnyShape, DotIsReadByGraphviz) {
  REQUIRE_TOOL(dot, "dot");
  const Machine given = FromFile("bbsse.kiss2");
  const std::optional<StateMinimisation> found = MinimiseStates(given);
  ASSERT_TRUE(found);
  const EncodedMachine e = InStateOrder(found->machines[0].machine);
  TempDir dir;
  dir.Write("m.dot", ExportDot(e.machine, e.result, "bbsse"));
  // The plain format writes one text line for each node, beginning with "node" and its name, so
  // the result can be searched without reading an image.
  const ToolRun run = RunTool({dot, "-Tplain", "-o", "m.plain", "m.dot"}, dir.path());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string plain = test::ReadFile((dir.path() / "m.plain").string());
  // A name that is an identifier comes back bare, any other quoted.
  for (const std::string& state : e.machine.stateNames) {
    // The space after the name keeps a state such as s1 from being found in the line of s10.
    EXPECT_TRUE(plain.find("node " + state + " ") != std::string::npos ||
                plain.find("node \"" + state + "\" ") != std::string::npos)
        << state << "\n"
        << plain;
  }
}

}  // namespace
}  // namespace ormelo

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
#include "io/encode.h"
#include "io/identifiers.h"
#include "io/kiss2_reader.h"
#include "io/kiss2_writer.h"
#include "io/verilog_writer.h"
#include "optimum/optimum.h"
#include "search/search.h"
#include "tests/support/process.h"
#include "tests/support/temp_file.h"
#include "text/line_sink.h"

namespace ormelo {
namespace {

namespace fs = std::filesystem;

// ---- tools -----------------------------------------------------------------

// The simulators run with the Linux build; a Windows build (under Wine)
// finds none and skips.
std::string FindTool(const std::string& name) {
#ifdef _WIN32
  (void)name;
  return {};
#else
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const fs::path candidate = fs::path(dir) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
#endif
}

bool ToolsRequired() {
#ifdef _WIN32
  return false;
#endif
  const char* ci = std::getenv("CI");
  const char* require = std::getenv("ORMELO_REQUIRE_TOOLS");
  return (ci && *ci) || (require && std::string(require) == "1");
}

// On a developer machine a missing tool skips the test; in CI it fails it.
#define REQUIRE_TOOL(variable, name)                                           \
  const std::string variable = FindTool(name);                                 \
  if (variable.empty()) {                                                      \
    if (ToolsRequired()) FAIL() << name << " is not on PATH, and CI needs it"; \
    GTEST_SKIP() << name << " is not installed; install it to run this test";  \
  }

struct RunResult {
  int exitCode = -1;
  std::string output;  // stdout, then stderr
};

RunResult RunTool(const std::vector<std::string>& args, const fs::path& dir) {
  test::ProcessRequest request;
  request.program = args[0];
  request.args.assign(args.begin() + 1, args.end());
  request.directory = dir.string();
  const test::ProcessResult ran = test::RunProcess(request);
  return {ran.exitCode, ran.out + ran.err};
}

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    do {
      path_ = fs::temp_directory_path() / ("ormelo_export_" + std::to_string(random()));
    } while (!fs::create_directory(path_));
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path Write(const std::string& name, const std::string& content) const {
    const fs::path file = path_ / name;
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
  EncodingResult result;
};

// The machine is encoded inside the test, not while the tests are being
// listed: a defect there is then a named failing test.
struct Case {
  const char* name;
  std::string module;  // what the file name gives
  std::function<EncodedMachine()> encode;
  EncodedMachine encoded = {};
};

// The parameter with its machine encoded.
Case Encoded(Case c) {
  c.encoded = c.encode();
  return c;
}

// The one-input machine as the walk reads it: [u][state - 1], states from 1,
// 0 for no next state.
struct View {
  int32_t nstates = 0;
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
      v.next[u][s] = r.to + 1;
      v.outputCare[u][s] = static_cast<uint16_t>(r.outputCare);
      v.outputValue[u][s] = static_cast<uint16_t>(r.outputValue);
    }
  return v;
}

bool HasNext(const View& m, int u, int32_t s) {
  return m.next[u][s] >= 1 && m.next[u][s] <= m.nstates;
}

EncodedMachine FromCatalogue(Machine machine, int32_t reset) {
  machine.resetState = reset;
  auto ws = std::make_unique<SearchState>();
  NullSink sink;
  SearchHost host;
  std::string message;
  if (StartSearchMachine(*ws, machine, sink, host, message) != StartOutcome::Searched ||
      ws->SolutionCount == 0) {
    ADD_FAILURE() << "the catalogue has no solution: " << message;
    return {};
  }
  return {machine, EncodeSolution(machine, *ws, 0)};
}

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
  machine.resetState = reset;
  return {machine, *optimum};
}

Machine FromCells(const char* list) { return MachineFromCells(*CellsFromList(list)); }

Machine FromFile(const std::string& name) {
  const std::string path = std::string(ORMELO_TEST_DATA) + "/" + name;
  return ReadKiss2(test::ReadFile(path), path).machine;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = [] {
    auto example = [] { return FromCells("E,E,B,F,A,D,A,,C,E,D,B,F,G,A,"); };
    auto shift = [] { return FromCells("A,A,B,B,C,C,D,D,E,E,F,F,G,G,H,H"); };
    auto detector = [] { return FromFile("detector.kiss2"); };
    std::vector<Case> all;
    all.push_back({"Example", "example", [=] { return FromCatalogue(example(), kNoState); }});
    all.push_back(
        {"ShiftRegister", "shift", [=] { return FromOptimum(shift(), 0, FlipFlopKind::D); }});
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
                     k.inputNames = {"bit in"};
                     k.outputNames = {"found", "reg"};
                     return FromOptimum(k, k.resetState, FlipFlopKind::T);
                   }});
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
  bool checkState = true;
  uint8_t want = 0;  // the code after the clock edge
  uint16_t care = 0;
  uint16_t value = 0;  // the outputs before the edge
};

// For every (state, input) reachable from the start state that gives a next
// state or cared outputs: reset, the shortest way there, then that input.
std::vector<Step> Walk(const EncodedMachine& e) {
  const View m = ViewOf(e.machine);
  const int32_t start = e.machine.resetState != kNoState ? e.machine.resetState + 1 : 1;
  std::vector<std::vector<std::pair<int32_t, int>>> path(static_cast<size_t>(m.nstates) + 1);
  std::vector<bool> seen(static_cast<size_t>(m.nstates) + 1);
  std::vector<int32_t> order{start};
  seen[static_cast<size_t>(start)] = true;
  for (size_t i = 0; i < order.size(); ++i) {
    const int32_t s = order[i];
    for (int u = 0; u < 2; ++u) {
      if (!HasNext(m, u, s - 1)) continue;
      const int32_t n = m.next[u][s - 1];
      if (seen[static_cast<size_t>(n)]) continue;
      seen[static_cast<size_t>(n)] = true;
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
    step.checkState = HasNext(m, u, s - 1);
    step.want = step.checkState ? code(m.next[u][s - 1]) : 0;
    step.care = m.outputCare[u][s - 1];
    step.value = static_cast<uint16_t>(m.outputValue[u][s - 1] & step.care);
    return step;
  };
  std::vector<Step> steps;
  for (const int32_t s : order) {
    for (int u = 0; u < 2; ++u) {
      if (!HasNext(m, u, s - 1) && m.outputCare[u][s - 1] == 0) continue;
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

std::string Bits(uint32_t value, int width) {
  std::string out = std::to_string(width) + "'b";
  for (int i = width - 1; i >= 0; --i) out += (value >> i) & 1 ? '1' : '0';
  return out;
}

// fromAbc: the module is ABC's reading of the BLIF, with a clock input
// called clock, no reset input and latches named x1..x3; it is reset by
// setting the latches, and its initial values are checked first.
std::string Testbench(const Case& c, bool fromAbc, const std::vector<Step>& steps) {
  const EncodedMachine& e = c.encoded;
  std::string tb =
      "`timescale 1ns/1ns\nmodule tb;\n  reg clk = 0, rst = 0, u = 0;\n  wire [15:0] z;\n"
      "  integer errors = 0, n = 0;\n";
  tb += fromAbc ? "  wire [2:0] state = {dut.x1, dut.x2, dut.x3};\n" : "  wire [2:0] state;\n";
  const Machine& m = e.machine;
  const std::vector<std::string> ports =
      PortNames(m.inputNames, 1, m.outputNames, m.outputCount, 3);
  tb += "  " + c.module + " dut(" +
        (fromAbc ? ".clock(clk)" : ".clk(clk), .rst(rst), .state(state)") + ", ." + ports[0] +
        "(u)";
  for (int32_t k = 1; k <= m.outputCount; ++k) {
    tb += ", ." + ports[static_cast<size_t>(k)] + "(z[" + std::to_string(k - 1) + "])";
  }
  tb += ");\n";
  tb +=
      "  task step(input r, input uu, input chk, input [2:0] want, input [15:0] care, input [15:0] "
      "value);\n"
      "    begin\n"
      "      u = uu;\n";
  tb += fromAbc ? "      if (r) begin dut.x1 = want[2]; dut.x2 = want[1]; dut.x3 = want[0]; end\n"
                : "      if (r) begin rst = 1; #1 clk = 1; #1 clk = 0; rst = 0; end\n";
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
  if (fromAbc && e.machine.resetState != kNoState) {
    tb += "    #1 if (state !== " +
          Bits(e.result.encoding.codes[static_cast<size_t>(e.machine.resetState)], 3) +
          ") begin $display(\"FAIL initial state %b\", state); errors = errors + 1; end\n";
  }
  for (const Step& s : steps) {
    tb += "    step(" + std::to_string(s.reset) + ", " + std::to_string(s.u) + ", " +
          std::to_string(s.checkState) + ", " + Bits(s.want, 3) + ", " + Bits(s.care, 16) + ", " +
          Bits(s.value, 16) + ");\n";
  }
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
  dir.Write("design.v", design);
  dir.Write("tb.v", testbench);
  const RunResult compiled =
      RunTool({iverilog, "-g2005", "-Wall", "-o", "sim", "tb.v", "design.v"}, dir.path());
  if (compiled.exitCode != 0) return "iverilog: " + compiled.output + "\n" + design;
  const RunResult ran = RunTool({vvp, "-n", "sim"}, dir.path());
  if (ran.exitCode != 0 || ran.output.find("PASS") == std::string::npos ||
      ran.output.find("FAIL") != std::string::npos) {
    return "vvp: " + ran.output + "\n" + design;
  }
  return {};
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class Exported : public ::testing::TestWithParam<Case> {};

TEST_P(Exported, VerilogSimulatesTheMachine) {
  REQUIRE_TOOL(iverilog, "iverilog");
  REQUIRE_TOOL(vvp, "vvp");
  const Case c = Encoded(GetParam());
  const std::string verilog = ExportVerilog(c.encoded.machine, c.encoded.result, c.module);
  TempDir dir;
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
  const RunResult read = RunTool(
      {yosys, "-q", "-p", "read_blif machine.blif; hierarchy -check; check -assert"}, dir.path());
  ASSERT_EQ(read.exitCode, 0) << read.output << blif;
  const RunResult written =
      RunTool({abc, "-c", "read_blif machine.blif; write_verilog abc.v"}, dir.path());
  ASSERT_EQ(written.exitCode, 0) << written.output << blif;
  std::string design = test::ReadFile(dir.path() / "abc.v");
  if (c.encoded.machine.outputCount == 0) {
    // ABC ends an empty output list with a comma; Verilog does not take it.
    const size_t comma = design.find(",\n     );");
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
  const RunResult synth = RunTool(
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
  const Kiss2File k = ReadKiss2(text, "export.kiss2");
  const Machine& m = e.machine;
  ASSERT_EQ(k.machine.StateCount(), m.StateCount()) << text;
  ASSERT_EQ(k.machine.outputCount, m.outputCount) << text;
  EXPECT_EQ(k.machine.stateNames, m.stateNames) << text;
  EXPECT_EQ(k.machine.resetState, m.resetState) << text;
  for (int32_t s = 0; s < m.StateCount(); ++s) {
    const uint32_t code = e.result.encoding.codes[static_cast<size_t>(s)];
    EXPECT_EQ(k.codes[static_cast<size_t>(s)], Bits(code, 3).substr(3)) << text;
    for (uint32_t u = 0; u < 2; ++u)
      EXPECT_EQ(ResponseAt(k.machine, s, u), ResponseAt(m, s, u)) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, Exported, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& p) {
                           return std::string(p.param.name);
                         });

TEST(Export, HeadersAndResetValues) {
  const Machine detector = FromFile("detector.kiss2");
  EncodedMachine e = FromCatalogue(detector, detector.resetState);
  const std::string verilog = ExportVerilog(e.machine, e.result, "detector");
  EXPECT_EQ(
      verilog.substr(0, verilog.find(");") + 2),
      "module detector (\n  input clk,\n  input rst,\n  input u,\n  output z1,\n  output z2,\n"
      "  output [2:0] state\n);");
  const std::string reset = "{x1, x2, x3} <= S_idle;";
  EXPECT_NE(verilog.find(reset), std::string::npos) << verilog;

  const uint32_t idle = e.result.encoding.codes[0];
  std::string latches;
  for (int v = 1; v <= 3; ++v) {
    latches += ".latch D" + std::to_string(v) + " x" + std::to_string(v) + " re clk" +
               ((idle >> (3 - v)) & 1 ? " 1\n" : " 0\n");
  }
  const std::string blif = ExportBlif(e.machine, e.result, "detector");
  EXPECT_EQ(blif.substr(0, blif.find(".names")),
            ".model detector\n.inputs u clk\n.outputs z1 z2\n" + latches);

  // Without a reset state the initial value is unknown.
  e.machine.resetState = kNoState;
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
    std::vector<std::string> ports;
  };
  const PortCase cases[] = {
      {{}, {}, {"u", "z1", "z2"}},
      {{"go"}, {"found", "last"}, {"go", "found", "last"}},
      // Cleaned; clear of keywords, the writers' own nets and each other.
      {{"bit in"}, {"reg", "x1"}, {"bit_in", "p_reg", "p_x1"}},
      {{"clk"}, {"1st", "p_clk"}, {"p_clk", "p_1st", "p_p_clk"}},
      {{"a.b"}, {"a_b", "a.b"}, {"a_b", "p_a_b", "p_a_b_"}},
  };
  for (const PortCase& c : cases) {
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
    EXPECT_NE(blif.find(".inputs " + c.ports[0] + " clk\n.outputs " + c.ports[1] + " " +
                        c.ports[2] + "\n"),
              std::string::npos)
        << blif;
  }
}

TEST(Export, ModuleNamesAreIdentifiers) {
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
  m.outputCount = 2;
  // a: "1-" then "10"; b: "01" both times.
  m.transitions = {{InputCube{0, 1}, 0, 1, 0b01, 0b01, 0},
                   {InputCube{1, 1}, 0, 1, 0b01, 0b11, 0},
                   {InputCube{0, 0}, 1, 0, 0b10, 0b11, 0}};
  EncodingResult e;
  e.encoding = {3, {0, 1}};
  const std::string text = ExportKiss2(m, e);
  EXPECT_NE(text.find("\n0 a b 1-\n1 a b 10\n- b a 01\n"), std::string::npos) << text;
}

// Names that reduce to one identifier still get a localparam each.
TEST(Export, StateIdentifiersStayApart) {
  Machine m;
  m.stateNames = {"a-b", "a+b", "a_b"};
  m.transitions = {{InputCube{0, 1}, 0, 1, 0, 0, 0},
                   {InputCube{0, 1}, 1, 2, 0, 0, 0},
                   {InputCube{0, 1}, 2, 0, 0, 0, 0}};
  const EncodedMachine e = FromOptimum(m, kNoState, FlipFlopKind::D);
  const std::string verilog = ExportVerilog(e.machine, e.result, "m");
  std::vector<std::string> names;
  for (size_t at = verilog.find("localparam [2:0] "); at != std::string::npos;
       at = verilog.find("localparam [2:0] ", at + 1)) {
    const size_t start = at + 17;
    names.push_back(verilog.substr(start, verilog.find(' ', start) - start));
  }
  ASSERT_EQ(names.size(), 3u) << verilog;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << verilog;
}

}  // namespace
}  // namespace ormelo

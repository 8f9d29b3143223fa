// The Yosys plugin end to end: each designer-style FSM goes through
// `ormelo_recode; fsm_map; synth`, and Icarus Verilog runs the netlist beside
// the source over random inputs from reset. Every cycle the outputs must
// agree, and the netlist's state register must hold the code the pass
// logged for the state the source is in.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/temp_file.h"

namespace ormelo {
namespace {

namespace fs = std::filesystem;

std::string FindTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const fs::path candidate = fs::path(dir) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

bool ToolsRequired() {
  const char* ci = std::getenv("CI");
  const char* require = std::getenv("ORMELO_REQUIRE_TOOLS");
  return (ci && *ci) || (require && std::string(require) == "1");
}

#define REQUIRE(variable, value, what)                                            \
  const std::string variable = value;                                             \
  if (variable.empty()) {                                                         \
    if (ToolsRequired()) FAIL() << what << " is missing, and CI needs it";        \
    GTEST_SKIP() << what << " is missing; install yosys-dev and iverilog to run"; \
  }

struct Ran {
  int exitCode = -1;
  std::string output;
};

Ran RunTool(const std::vector<std::string>& args, const fs::path& dir) {
  test::ProcessRequest request;
  request.program = args[0];
  request.args.assign(args.begin() + 1, args.end());
  request.directory = dir.string();
  const test::ProcessResult ran = test::RunProcess(request);
  return {ran.exitCode, ran.out + ran.err};
}

fs::path FreshDirectory(const std::string& name) {
  const fs::path dir = test::TempDirectory() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

struct Port {
  std::string name;
  int width = 1;
};

struct Design {
  std::string module;        // also the file name under data/yosys
  std::vector<Port> inputs;  // besides clk and rst
  std::vector<Port> outputs;
  std::string state;      // the state register
  std::string resetCode;  // the source's, which keeps the all-zero code
  std::string options;    // for ormelo_recode
};

const std::vector<Design>& Designs() {
  static const std::vector<Design> designs = {
      {"traffic",
       {{"car"}, {"long_done"}, {"short_done"}},
       {{"hwy_green"}, {"hwy_yellow"}, {"farm_green"}, {"farm_yellow"}, {"start_timer"}},
       "state",
       "100",
       ""},
      {"vending", {{"nickel"}, {"dime"}}, {{"vend"}, {"change"}, {"ready"}}, "credit", "00", ""},
      {"arbiter",
       {{"req", 3}},
       {{"gnt", 3}, {"busy"}},
       "state",
       "000",
       "-cost pla-terms -time-limit 3"},
      {"memctl",
       {{"req"}, {"write"}, {"burst"}, {"mem_ready"}},
       {{"oe"}, {"we"}, {"addr_inc"}, {"busy"}, {"done"}},
       "state",
       "000",
       "-j 1"},
      {"serial_rx",
       {{"tick"}, {"line"}, {"parity_ok"}},
       {{"shift"}, {"busy"}, {"valid"}, {"error"}},
       "state",
       "0000",
       "-time-limit 5"},
  };
  return designs;
}

// "codes 100->00 000->01 ...": source code to new code, per state.
std::map<std::string, std::string> LoggedCodes(const std::string& log, const std::string& module,
                                               const std::string& state) {
  const std::regex line("FSM " + module + "\\." + state +
                        " \\([^)]*\\): [^\\n]*; codes ([01 ->]+);");
  std::smatch match;
  std::map<std::string, std::string> codes;
  if (!std::regex_search(log, match, line)) return codes;
  std::stringstream pairs(match[1].str());
  std::string pair;
  while (pairs >> pair) {
    const size_t arrow = pair.find("->");
    if (arrow != std::string::npos) codes[pair.substr(0, arrow)] = pair.substr(arrow + 2);
  }
  return codes;
}

std::string Range(int width) {
  if (width == 1) return {};
  std::string range = "[";
  range += std::to_string(width - 1);
  range += ":0] ";
  return range;
}

std::string Testbench(const Design& d, const std::map<std::string, std::string>& codes,
                      int cycles) {
  const int codeBits = static_cast<int>(codes.begin()->second.size());
  std::ostringstream v;
  v << "module tb;\n  reg clk = 0, rst = 1;\n";
  std::string connections = ".clk(clk), .rst(rst)";
  for (const Port& p : d.inputs) {
    v << "  reg " << Range(p.width) << p.name << " = 0;\n";
    connections += ", ." + p.name + "(" + p.name + ")";
  }
  std::string rtl = connections, net = connections;
  for (const Port& p : d.outputs) {
    v << "  wire " << Range(p.width) << "rtl_" << p.name << ", net_" << p.name << ";\n";
    rtl += ", ." + p.name + "(rtl_" + p.name + ")";
    net += ", ." + p.name + "(net_" + p.name + ")";
  }
  v << "  " << d.module << " rtl(" << rtl << ");\n";
  v << "  " << d.module << "_net net(" << net << ");\n";
  v << "  reg [" << codeBits - 1 << ":0] expected;\n";
  v << "  integer cycle, seed, errors;\n";
  v << "  initial begin\n    seed = 7; errors = 0;\n";
  v << "    for (cycle = 0; cycle < " << cycles << "; cycle = cycle + 1) begin\n";
  v << "      rst = cycle < 2 || ($random(seed) & 63) == 0;\n";
  for (const Port& p : d.inputs) v << "      " << p.name << " = $random(seed);\n";
  v << "      #1;\n      if (cycle > 0) begin\n";
  for (const Port& p : d.outputs)
    v << "        if (rtl_" << p.name << " !== net_" << p.name << ") begin errors = errors + 1; "
      << "$display(\"MISMATCH cycle %0d " << p.name << " %b %b\", cycle, rtl_" << p.name << ", net_"
      << p.name << "); end\n";
  v << "        case (rtl." << d.state << ")\n";
  for (const auto& [from, to] : codes)
    v << "          " << d.resetCode.size() << "'b" << from << ": expected = " << codeBits << "'b"
      << to << ";\n";
  v << "          default: expected = " << codeBits << "'bx;\n        endcase\n";
  v << "        if (net." << d.state << " !== expected) begin errors = errors + 1; "
    << "$display(\"MISMATCH cycle %0d state %b holds %b, logged %b\", cycle, rtl." << d.state
    << ", net." << d.state << ", expected); end\n";
  v << "      end\n      #1 clk = 1;\n      #1 clk = 0;\n    end\n";
  v << "    $display(\"DONE errors %0d\", errors);\n    $finish;\n  end\nendmodule\n";
  return v.str();
}

std::string Plugin() { return ORMELO_YOSYS_PLUGIN; }

void PrintTo(const Design& d, std::ostream* out) { *out << d.module; }

class RecodedDesign : public ::testing::TestWithParam<Design> {};

TEST_P(RecodedDesign, MatchesTheSourceAndUsesTheLoggedCodes) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  REQUIRE(iverilog, FindTool("iverilog"), "iverilog");
  REQUIRE(vvp, FindTool("vvp"), "vvp");
  const Design& d = GetParam();
  const fs::path dir = FreshDirectory(d.module);
  const std::string source = std::string(ORMELO_TEST_DATA) + "/yosys/" + d.module + ".v";

  const Ran synthesis =
      RunTool({yosys, "-m", plugin, "-p",
               "read_verilog " + source +
                   "; proc; fsm_detect; fsm_extract; fsm_opt; ormelo_recode -time-limit 10 -j 2 " +
                   d.options + "; fsm_map; synth; rename " + d.module + " " + d.module +
                   "_net; write_verilog -noattr net.v"},
              dir);
  ASSERT_EQ(synthesis.exitCode, 0) << synthesis.output;
  const std::map<std::string, std::string> codes = LoggedCodes(synthesis.output, d.module, d.state);
  ASSERT_FALSE(codes.empty()) << "no line for the FSM in the log:\n" << synthesis.output;
  ASSERT_TRUE(codes.count(d.resetCode)) << synthesis.output;
  EXPECT_EQ(codes.at(d.resetCode), std::string(codes.begin()->second.size(), '0'));

  std::ofstream(dir / "tb.v") << Testbench(d, codes, 3000);
  const Ran compiled =
      RunTool({iverilog, "-g2005", "-s", "tb", "-o", "sim", "tb.v", source, "net.v"}, dir);
  ASSERT_EQ(compiled.exitCode, 0) << compiled.output;
  const Ran simulated = RunTool({vvp, "-n", "sim"}, dir);
  ASSERT_EQ(simulated.exitCode, 0) << simulated.output;
  EXPECT_NE(simulated.output.find("DONE errors 0"), std::string::npos) << simulated.output;
}

INSTANTIATE_TEST_SUITE_P(Fsms, RecodedDesign, ::testing::ValuesIn(Designs()),
                         [](const auto& param) { return param.param.module; });

// A machine beyond Ormelo's limits stays as Yosys found it: fsm_map still
// maps it with the source's codes, and the log says why.
TEST(YosysPlugin, LeavesAMachineBeyondTheLimitsAlone) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  const fs::path dir = FreshDirectory("wide");
  // Every bit of go is a control input of its own; with rst, 34.
  std::ofstream(dir / "wide.v")
      << R"(module wide(input clk, input rst, input [32:0] go, output reg on);
  reg [1:0] state, next;
  integer i;
  always @(posedge clk) state <= rst ? 2'd0 : next;
  always @* begin
    next = state;
    on = state == 2'd2;
    case (state)
      2'd0: for (i = 0; i < 33; i = i + 1) if (go[i]) next = 2'd1;
      2'd1: next = 2'd2;
      default: next = 2'd0;
    endcase
  end
endmodule
)";
  const Ran ran = RunTool({yosys, "-m", plugin, "-p",
                           "read_verilog wide.v; proc; fsm_detect; fsm_extract; fsm_opt; "
                           "ormelo_recode; fsm_map; select -assert-count 0 t:$fsm"},
                          dir);
  ASSERT_EQ(ran.exitCode, 0) << ran.output;
  EXPECT_NE(
      ran.output.find("left as Yosys found it: 34 control inputs, more than the 32 Ormelo takes"),
      std::string::npos)
      << ran.output;
}

TEST(YosysPlugin, DocumentsItselfAndRefusesBadOptions) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  const fs::path dir = FreshDirectory("help");
  const Ran help = RunTool({yosys, "-m", plugin, "-p", "help ormelo_recode"}, dir);
  ASSERT_EQ(help.exitCode, 0) << help.output;
  for (const char* option : {"ormelo_recode [options] [selection]", "-time-limit <seconds>",
                             "-j <threads>", "-cost literals|pla-terms"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  for (const char* bad : {"-cost gates", "-time-limit 0", "-j many"}) {
    const Ran ran = RunTool({yosys, "-m", plugin, "-p", std::string("ormelo_recode ") + bad}, dir);
    EXPECT_NE(ran.exitCode, 0) << bad << ":\n" << ran.output;
  }
}

}  // namespace
}  // namespace ormelo

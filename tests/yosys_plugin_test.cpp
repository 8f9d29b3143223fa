// The Yosys plugin end to end: each designer-style FSM goes through
// `ormelo_recode; fsm_map; synth`, and Icarus Verilog runs the netlist beside
// the source over random inputs from reset. Every cycle the outputs must
// agree, and the netlist's state register must hold the code the pass
// logged for the state the source is in.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/machine.h"
#include "optimum/encoding_search.h"
#include "tests/support/process.h"
#include "tests/support/temp_file.h"

namespace ormelo {
namespace {

namespace fs = std::filesystem;
using test::FindTool;
using test::ToolRun;
using test::ToolsRequired;

// In a test folder.
ToolRun RunTool(const std::vector<std::string>& args, const fs::path& dir) {
  return test::RunTool(args, dir.string());
}

// Declares the variable in the caller's scope and may leave the function through FAIL or
// GTEST_SKIP, so it belongs directly in the body of a void test, before the first use of the
// variable. An empty value means missing: a skip on a developer's machine, a failure where
// ToolsRequired() holds.
#define REQUIRE(variable, value, what)                                            \
  const std::string variable = value;                                             \
  if (variable.empty()) {                                                         \
    if (ToolsRequired()) FAIL() << what << " is missing, and CI needs it";        \
    GTEST_SKIP() << what << " is missing; install yosys-dev and iverilog to run"; \
  }

// Old contents go first, so a net.v or sim left by an earlier run cannot be taken for this run's
// result. A second caller with the same name would wipe the first one's files, hence the "_kiss2"
// suffix in the literals test.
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
  std::string state;                     // the state register
  std::string resetCode;                 // the source's, which keeps the all-zero code
  std::string options;                   // for ormelo_recode
  bool recode = true;                    // ormelo_recode's own tests take it too
  std::string fsmOptions = {};           // for ormelo_fsm
  std::vector<std::string> logged = {};  // in ormelo_fsm's log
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
       "-cost pla-terms -effort 20"},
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
       "-effort 60",
       true,
       "-cost and"},
      {"spi_master",
       {{"start"}, {"tick"}, {"last_bit"}},
       {{"cs_n"}, {"sclk"}, {"load"}, {"shift"}, {"done"}},
       "state",
       "000",
       "",
       false,
       "-cost lut4"},
      {"seqdet", {{"a"}, {"b"}}, {{"hit"}, {"armed"}}, "state", "00", "", false, "-cost literals"},
      {"handshake",
       {{"req"}, {"full"}},
       {{"ack"}, {"take"}, {"stall"}},
       "state",
       "00",
       "",
       false,
       ""},
      {"packet_rx",
       {{"valid"}, {"is_sync"}, {"len_zero"}, {"last"}, {"crc_ok"}, {"abort"}},
       {{"hdr_en"}, {"len_en"}, {"pay_en"}, {"crc_en"}, {"ack"}, {"nak"}, {"busy"}},
       "state",
       "0000",
       "",
       false,
       ""},
      // Equivalent states: the minimised machine is what gets installed.
      {"twice",
       {{"x"}, {"hold"}},
       {{"z"}, {"one"}},
       "state",
       "000",
       "",
       false,
       "-minimise-states",
       {"minimised 6 -> 3 states (proven)", "chose min "}},
  };
  return designs;
}

std::vector<Design> RecodeDesigns() {
  std::vector<Design> some;
  for (const Design& d : Designs())
    if (d.recode) some.push_back(d);
  return some;
}

// "codes 100->00 000->01 ...": source code to new code, per state.
std::map<std::string, std::string> LoggedCodes(const std::string& log, const std::string& module,
                                               const std::string& state) {
  // Module and state go into the pattern unescaped, which works for plain identifiers such as
  // those in Designs(). Naming both ties the match to this FSM's line, and the group captures just
  // the list of pairs.
  const std::regex line("FSM " + module + "\\." + state +
                        " \\([^)]*\\): [^\\n]*; codes ([01 ->]+);");
  std::smatch match;
  std::map<std::string, std::string> codes;
  // An empty map stands for "no such line"; the caller has to check it before Testbench, which
  // reads the first entry.
  if (!std::regex_search(log, match, line)) return codes;
  std::stringstream pairs(match[1].str());
  std::string pair;
  while (pairs >> pair) {
    // For "100->00" the arrow is at 3, so the key is "100" and the value, from position 5 on, is
    // "00".
    const size_t arrow = pair.find("->");
    if (arrow != std::string::npos) codes[pair.substr(0, arrow)] = pair.substr(arrow + 2);
  }
  return codes;
}

// The "old->new" pairs of the FSM's log line, in the cell's state order.
std::vector<std::pair<std::string, std::string>> LoggedCodeList(const std::string& log) {
  std::smatch match;
  // A vector and not a map: a map would sort by old code, while here the position of a pair is the
  // state number that must line up with sN in the KISS2 export. The first codes list in the log is
  // taken, whichever FSM it belongs to, so the log should hold one FSM.
  std::vector<std::pair<std::string, std::string>> codes;
  if (!std::regex_search(log, match, std::regex("; codes ([01 ->]+);"))) return codes;
  std::stringstream pairs(match[1].str());
  std::string pair;
  while (pairs >> pair) {
    const size_t arrow = pair.find("->");
    if (arrow != std::string::npos)
      codes.emplace_back(pair.substr(0, arrow), pair.substr(arrow + 2));
  }
  return codes;
}

Encoding EncodingOf(const std::vector<std::string>& codes) {
  Encoding e;
  // The first code sets the width for all of them, and an empty list throws here. The leftmost
  // character is the highest bit: "100" gives 3 bits and the value 4.
  e.bits = static_cast<int32_t>(codes.at(0).size());
  for (const std::string& code : codes)
    e.codes.push_back(static_cast<uint32_t>(std::stoul(code, nullptr, 2)));
  return e;
}

// The KISS2 that fsm_export writes of the cell, read here on its own: state
// sN is the cell's state N, the leftmost input character is u1, and equal
// output columns are one function, as the pass counts them.
Machine MachineFromExport(const std::string& kiss2) {
  Machine m;
  std::vector<std::array<std::string, 4>> rows;
  int32_t states = 0;
  std::stringstream lines(kiss2);
  std::string line;
  while (std::getline(lines, line)) {
    std::stringstream words(line);
    std::array<std::string, 4> w;
    // Words a line lacks stay empty strings, so a blank line leaves w[0] empty and the row test
    // below must check that before it looks at the first character.
    words >> w[0] >> w[1] >> w[2] >> w[3];
    if (w[0] == ".i") m.inputCount = std::stoi(w[1]);
    if (w[0] == ".s") states = std::stoi(w[1]);
    // The reset state is written as a name like s2; dropping the first character leaves its
    // number, 2.
    if (w[0] == ".r") m.resetState = std::stoi(w[1].substr(1));
    if (!w[0].empty() && w[0][0] != '.' && w[0][0] != '#') rows.push_back(w);
  }
  for (int32_t s = 0; s < states; ++s)
    m.stateNames.push_back(std::string(1, 's').append(std::to_string(s)));
  std::map<std::string, size_t> columns;
  std::vector<size_t> kept;  // the first output of each distinct column
  for (size_t k = 0; !rows.empty() && k < rows[0][3].size(); ++k) {
    std::string column;
    // The column is read down all rows, with everything but 0 and 1 folded into '-', so that two
    // spellings of don't-care still compare equal.
    for (const auto& r : rows) column += r[3][k] == '0' || r[3][k] == '1' ? r[3][k] : '-';
    // The insert succeeds only for a column not seen before, so duplicates are dropped and the
    // first one stays. Rows with outputs 110 and 001 have the columns 10, 10 and 01: outputs 0 and
    // 2 are kept, and the machine has two outputs.
    if (columns.emplace(column, kept.size()).second) kept.push_back(k);
  }
  m.outputCount = static_cast<int32_t>(kept.size());
  for (const auto& r : rows) {
    Transition t;
    const size_t width = r[0].size();
    for (size_t i = 0; i < width; ++i) {
      // The leftmost character gets the highest bit, so "1-0" sets care to 5 and value to 4. The
      // masks are 32 bits wide, so the shift holds for up to 32 inputs.
      const uint32_t bit = uint32_t{1} << (width - 1 - i);
      if (r[0][i] == '0' || r[0][i] == '1') t.input.care |= bit;
      if (r[0][i] == '1') t.input.value |= bit;
    }
    t.from = std::stoi(r[1].substr(1));
    // A next state that is not an sN name is an unspecified one.
    t.to = r[2][0] == 's' ? std::stoi(r[2].substr(1)) : kNoState;
    for (size_t o = 0; o < kept.size(); ++o) {
      const char c = r[3][kept[o]];
      // Outputs run the other way from inputs: the first kept column is bit 0. A don't-care leaves
      // the bit clear in both masks.
      if (c == '0' || c == '1') t.outputCare |= uint64_t{1} << o;
      if (c == '1') t.outputValue |= uint64_t{1} << o;
    }
    m.transitions.push_back(t);
  }
  return m;
}

std::string Range(int width) {
  // A one-bit port is declared as a scalar. Otherwise the text ends in a blank so that the name
  // can follow directly: width 3 gives "[2:0] ".
  if (width == 1) return {};
  std::string range = "[";
  range += std::to_string(width - 1);
  range += ":0] ";
  return range;
}

std::string Testbench(const Design& d, const std::map<std::string, std::string>& codes,
                      int cycles) {
  // Needs a non-empty map, and takes the first new code's length as the width of all new codes and
  // of the netlist's state register.
  const int codeBits = static_cast<int>(codes.begin()->second.size());
  std::ostringstream v;
  v << "module tb;\n  reg clk = 0, rst = 1;\n";
  std::string connections = ".clk(clk), .rst(rst)";
  for (const Port& p : d.inputs) {
    v << "  reg " << Range(p.width) << p.name << " = 0;\n";
    connections += ", ." + p.name + "(" + p.name + ")";
  }
  // Both instances share the clock, reset and input wires, so they see the same stimulus; only the
  // outputs get separate wires, rtl_ and net_.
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
  // Reset is held for cycles 0 and 1, then returns in about one cycle of 64, so recovery from
  // running states is exercised too. The fixed seed makes each run repeat the same stimulus.
  v << "      rst = cycle < 2 || ($random(seed) & 63) == 0;\n";
  for (const Port& p : d.inputs) v << "      " << p.name << " = $random(seed);\n";
  // Inputs change while the clock is low and get one time unit to settle before the comparison;
  // the clock edge comes after it. Cycle 0 is not compared, because no edge has yet loaded the
  // reset state and the registers may still be unknown.
  v << "      #1;\n      if (cycle > 0) begin\n";
  for (const Port& p : d.outputs)
    v << "        if (rtl_" << p.name << " !== net_" << p.name << ") begin errors = errors + 1; "
      << "$display(\"MISMATCH cycle %0d " << p.name << " %b %b\", cycle, rtl_" << p.name << ", net_"
      << p.name << "); end\n";
  v << "        case (rtl." << d.state << ")\n";
  // Translates the source's present state into the code the netlist should hold. The labels have
  // the source's width, the results the new width, and the two may differ, as 3 and 2 bits in
  // 100->00.
  for (const auto& [from, to] : codes)
    v << "          " << d.resetCode.size() << "'b" << from << ": expected = " << codeBits << "'b"
      << to << ";\n";
  // A source state the log does not list expects all x, so a netlist register with known bits is
  // reported as a mismatch.
  v << "          default: expected = " << codeBits << "'bx;\n        endcase\n";
  v << "        if (net." << d.state << " !== expected) begin errors = errors + 1; "
    << "$display(\"MISMATCH cycle %0d state %b holds %b, logged %b\", cycle, rtl." << d.state
    << ", net." << d.state << ", expected); end\n";
  v << "      end\n      #1 clk = 1;\n      #1 clk = 0;\n    end\n";
  // Printed after the last cycle whatever the count, so a simulation that stops early lacks the
  // line and fails the test as well. The number has no leading zeros, so "DONE errors 0" matches
  // no count but zero.
  v << "    $display(\"DONE errors %0d\", errors);\n    $finish;\n  end\nendmodule\n";
  return v.str();
}

std::string Plugin() { return ORMELO_YOSYS_PLUGIN; }

std::string Source(const Design& d) {
  return std::string(ORMELO_TEST_DATA) + "/yosys/" + d.module + ".v";
}

// Icarus runs dir/net.v (module <name>_net) beside the source from reset.
void ExpectSameAsSource(const Design& d, const fs::path& dir, const std::string& source,
                        const std::map<std::string, std::string>& codes,
                        const std::string& iverilog, const std::string& vvp) {
  std::ofstream(dir / "tb.v") << Testbench(d, codes, 3000);
  const ToolRun compiled =
      RunTool({iverilog, "-g2005", "-s", "tb", "-o", "sim", "tb.v", source, "net.v"}, dir);
  ASSERT_EQ(compiled.exitCode, 0) << compiled.output;
  const ToolRun simulated = RunTool({vvp, "-n", "sim"}, dir);
  ASSERT_EQ(simulated.exitCode, 0) << simulated.output;
  EXPECT_NE(simulated.output.find("DONE errors 0"), std::string::npos) << simulated.output;
}

// gtest finds this by argument-dependent lookup and prints the module name for a parameter instead
// of the bytes of the struct.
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

  const ToolRun synthesis =
      RunTool({yosys, "-m", plugin, "-p",
               "read_verilog " + source +
                   "; proc; fsm_detect; fsm_extract; fsm_opt; ormelo_recode -effort 200 -j 2 " +
                   d.options + "; fsm_map; synth; rename " + d.module + " " + d.module +
                   "_net; write_verilog -noattr net.v"},
              dir);
  ASSERT_EQ(synthesis.exitCode, 0) << synthesis.output;
  const std::map<std::string, std::string> codes = LoggedCodes(synthesis.output, d.module, d.state);
  ASSERT_FALSE(codes.empty()) << "no line for the FSM in the log:\n" << synthesis.output;
  ASSERT_TRUE(codes.count(d.resetCode)) << synthesis.output;
  EXPECT_EQ(codes.at(d.resetCode), std::string(codes.begin()->second.size(), '0'));

  ExpectSameAsSource(d, dir, source, codes, iverilog, vvp);
}

INSTANTIATE_TEST_SUITE_P(Fsms, RecodedDesign, ::testing::ValuesIn(RecodeDesigns()),
                         [](const auto& param) { return param.param.module; });

// ormelo_fsm in place of fsm: the netlist after synth matches the source
// every cycle, and its state register holds the codes the log line gives.
class SlowBuiltDesign : public ::testing::TestWithParam<Design> {};

std::string BuildScript(const Design& d, const std::string& options) {
  return "read_verilog " + Source(d) + "; proc; opt -nodffe -nosdff; ormelo_fsm -time-limit 600 " +
         options + "; synth; rename " + d.module + " " + d.module +
         "_net; write_verilog -noattr net.v";
}

TEST_P(SlowBuiltDesign, MatchesTheSourceAndUsesTheLoggedCodes) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  REQUIRE(iverilog, FindTool("iverilog"), "iverilog");
  REQUIRE(vvp, FindTool("vvp"), "vvp");
  const Design& d = GetParam();
  const fs::path dir = FreshDirectory(d.module + "_built");
  const ToolRun synthesis =
      RunTool({yosys, "-m", plugin, "-p", BuildScript(d, "-j 2 " + d.fsmOptions)}, dir);
  ASSERT_EQ(synthesis.exitCode, 0) << synthesis.output;
  EXPECT_EQ(synthesis.output.find("mapped by Yosys"), std::string::npos) << synthesis.output;
  // Found once, by the pass: synth's fsm leaves the register alone.
  const std::string found = "Extracting FSM";
  const size_t once = synthesis.output.find(found);
  ASSERT_NE(once, std::string::npos) << synthesis.output;
  EXPECT_EQ(synthesis.output.find(found, once + 1), std::string::npos) << synthesis.output;
  const std::map<std::string, std::string> codes = LoggedCodes(synthesis.output, d.module, d.state);
  ASSERT_FALSE(codes.empty()) << "no line for the FSM in the log:\n" << synthesis.output;
  for (const std::string& text : d.logged)
    EXPECT_NE(synthesis.output.find(text), std::string::npos) << text << ":\n" << synthesis.output;
  ExpectSameAsSource(d, dir, Source(d), codes, iverilog, vvp);
}

INSTANTIATE_TEST_SUITE_P(Slow, SlowBuiltDesign, ::testing::ValuesIn(Designs()),
                         [](const auto& param) { return param.param.module; });

// -codes-only installs the file's codes, costly or not: the register holds
// them, and the netlist still does what the source does.
TEST(SlowOrmeloFsm, BuildsTheGivenCodes) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  REQUIRE(iverilog, FindTool("iverilog"), "iverilog");
  REQUIRE(vvp, FindTool("vvp"), "vvp");
  const Design* seqdet = nullptr;
  for (const Design& d : Designs())
    if (d.module == "seqdet") seqdet = &d;
  ASSERT_NE(seqdet, nullptr);
  const fs::path dir = FreshDirectory("seqdet_given");
  // Three bits for four states, the reset state's code not all zeros.
  const std::map<std::string, std::string> given = {
      {"00", "101"}, {"01", "011"}, {"10", "110"}, {"11", "000"}};
  {
    std::ofstream file(dir / "codes.txt");
    file << "# seqdet by hand\n";
    for (const auto& [from, to] : given) file << from << " " << to << "\n";
    file << "111 010  # no such state\n";
  }
  const ToolRun synthesis = RunTool(
      {yosys, "-m", plugin, "-p", BuildScript(*seqdet, "-codes codes.txt -codes-only")}, dir);
  ASSERT_EQ(synthesis.exitCode, 0) << synthesis.output;
  EXPECT_NE(synthesis.output.find("chose given"), std::string::npos) << synthesis.output;
  EXPECT_EQ(LoggedCodes(synthesis.output, seqdet->module, seqdet->state), given)
      << synthesis.output;
  ExpectSameAsSource(*seqdet, dir, Source(*seqdet), given, iverilog, vvp);
}

// The same netlist on one thread and on three, run after run; the climb
// runs on as many as -j gives it.
TEST(SlowOrmeloFsm, GivesTheSameNetlistOnAnyThreadCount) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  for (const Design& d : Designs()) {
    if (d.module != "packet_rx" && d.module != "serial_rx") continue;
    SCOPED_TRACE(d.module);
    std::string first;
    for (const auto& [threads, climbed] :
         {std::pair{"-j 1", "; climbed on 1 thread;"}, {"-j 3", "; climbed on 3 threads;"}}) {
      const fs::path dir = FreshDirectory(d.module + "_threads");
      const ToolRun ran = RunTool({yosys, "-m", plugin, "-p", BuildScript(d, threads)}, dir);
      ASSERT_EQ(ran.exitCode, 0) << ran.output;
      EXPECT_NE(ran.output.find(climbed), std::string::npos) << threads << ":\n" << ran.output;
      const std::string net = test::ReadFile(dir / "net.v");
      if (first.empty())
        first = net;
      else
        EXPECT_EQ(net, first) << threads;
    }
  }
}

// ormelo_recode's -j reaches its search, and the codes do not hang on it.
TEST(SlowOrmeloRecode, GivesItsSearchTheThreadsAsked) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  const Design& d = *std::find_if(Designs().begin(), Designs().end(),
                                  [](const Design& x) { return x.module == "serial_rx"; });
  std::map<std::string, std::string> first;
  for (const auto& [threads, searched] : {std::pair{"-j 1", "; searched on 1 thread."},
                                          std::pair{"-j 3", "; searched on 3 threads."}}) {
    const fs::path dir = FreshDirectory("serial_rx_recode_threads");
    const ToolRun ran = RunTool(
        {yosys, "-m", plugin, "-p",
         "read_verilog " + Source(d) + "; proc; fsm_detect; fsm_extract; fsm_opt; ormelo_recode " +
             threads + "; fsm_map"},
        dir);
    ASSERT_EQ(ran.exitCode, 0) << ran.output;
    EXPECT_NE(ran.output.find(searched), std::string::npos) << threads << ":\n" << ran.output;
    const std::map<std::string, std::string> codes = LoggedCodes(ran.output, d.module, d.state);
    ASSERT_FALSE(codes.empty()) << ran.output;
    if (first.empty())
      first = codes;
    else
      EXPECT_EQ(codes, first) << threads;
  }
}

// Where fsm_map's own mapping wins, the netlist is the one Yosys's fsm gives
// under that encoding, name for name, and the LUTs the pass measured for it
// are the final ones: the scratch runs leave no trace on what Yosys hands
// out (they used to shift its names, and ABC's result moved with them).
TEST(SlowOrmeloFsm, InstallsFsmMapsNetlistAsFsmWould) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  const fs::path dir = FreshDirectory("fsm_map_wins");
  // 34 control inputs: more than Ormelo's logic takes, and too many to
  // expand, so only fsm_map's candidates compete.
  std::ofstream(dir / "fsm.v")
      << R"(module fsm(input clk, input rst, input [32:0] go, output reg on);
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
  const std::string front = "read_verilog fsm.v; proc; opt -nodffe -nosdff; ";
  const std::string back = "; synth -nofsm -lut 6; stat; write_verilog -noattr net.v";
  const ToolRun ours = RunTool({yosys, "-m", plugin, "-p", front + "ormelo_fsm" + back}, dir);
  ASSERT_EQ(ours.exitCode, 0) << ours.output;
  std::smatch chose;
  ASSERT_TRUE(std::regex_search(ours.output, chose,
                                std::regex("fsm_map (binary|one-hot) ([0-9]+)[^\\n]*; chose "
                                           "fsm_map ([a-z-]+)")))
      << ours.output;
  // The figure logged for the encoding chosen.
  std::smatch figure;
  const std::string encoding = chose[3].str();
  ASSERT_TRUE(
      std::regex_search(ours.output, figure, std::regex("fsm_map " + encoding + " ([0-9]+)")))
      << ours.output;
  std::smatch luts;
  ASSERT_TRUE(std::regex_search(ours.output, luts, std::regex("\\$lut +([0-9]+)"))) << ours.output;
  EXPECT_EQ(luts[1].str(), figure[1].str()) << ours.output;
  fs::rename(dir / "net.v", dir / "ours.v");

  const ToolRun theirs =
      RunTool({yosys, "-m", plugin, "-p", front + "fsm -encoding " + encoding + back}, dir);
  ASSERT_EQ(theirs.exitCode, 0) << theirs.output;
  EXPECT_TRUE(test::ReadFile(dir / "net.v") == test::ReadFile(dir / "ours.v"))
      << "the netlists differ: " << (dir / "ours.v") << " and " << (dir / "net.v");
}

// A casez per state gives the FSM a control input per pattern, more than a
// machine holds: the pass reads it over op and ready, takes in the output
// logic, and the netlist still matches the source under either figure.
TEST(SlowOrmeloFsm, ReadsAnFsmOfManyComparesOverTheirSignals) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  REQUIRE(iverilog, FindTool("iverilog"), "iverilog");
  REQUIRE(vvp, FindTool("vvp"), "vvp");
  const Design decoder{"decoder",
                       {{"op", 8}, {"ready"}},
                       {{"load"}, {"store"}, {"unit", 2}, {"busy"}},
                       "state",
                       "000",
                       "",
                       false};
  for (const char* cost : {"literals", "lut6"}) {
    SCOPED_TRACE(cost);
    const fs::path dir = FreshDirectory(std::string("decoder_") + cost);
    const ToolRun synthesis = RunTool(
        {yosys, "-m", plugin, "-p", BuildScript(decoder, std::string("-cost ") + cost)}, dir);
    ASSERT_EQ(synthesis.exitCode, 0) << synthesis.output;
    EXPECT_NE(synthesis.output.find("36 inputs, 7 outputs (read as 10 inputs"), std::string::npos)
        << synthesis.output;
    EXPECT_EQ(synthesis.output.find("mapped by Yosys"), std::string::npos) << synthesis.output;
    const std::map<std::string, std::string> codes =
        LoggedCodes(synthesis.output, decoder.module, decoder.state);
    ASSERT_FALSE(codes.empty()) << synthesis.output;
    ExpectSameAsSource(decoder, dir, Source(decoder), codes, iverilog, vvp);
  }
}

// Without fsm_expand a case statement on {a, b} leaves rows that overlap
// where two selects of one $pmux would be high at once; ormelo_recode reads
// them as don't-cares there, and fsm_map's netlist still matches the source.
TEST(SlowOrmeloRecode, TakesRowsThatOverlapWhereTheyCannotMeet) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  REQUIRE(iverilog, FindTool("iverilog"), "iverilog");
  REQUIRE(vvp, FindTool("vvp"), "vvp");
  const Design& d = *std::find_if(Designs().begin(), Designs().end(),
                                  [](const Design& x) { return x.module == "seqdet"; });
  const fs::path dir = FreshDirectory("seqdet_recode");
  const ToolRun synthesis = RunTool(
      {yosys, "-m", plugin, "-p",
       "read_verilog " + Source(d) +
           "; proc; fsm_detect; fsm_extract; fsm_opt; opt_clean; fsm_opt; ormelo_recode "
           "-time-limit 600 -j 2; fsm_map; synth; rename seqdet seqdet_net; write_verilog -noattr "
           "net.v"},
      dir);
  ASSERT_EQ(synthesis.exitCode, 0) << synthesis.output;
  EXPECT_EQ(synthesis.output.find("left as Yosys found it"), std::string::npos) << synthesis.output;
  const std::map<std::string, std::string> codes = LoggedCodes(synthesis.output, d.module, d.state);
  ASSERT_FALSE(codes.empty()) << synthesis.output;
  ExpectSameAsSource(d, dir, Source(d), codes, iverilog, vvp);
}

// The literals the line logs are what Ormelo's own cost gives the cell's
// machine, read from fsm_export's KISS2 instead of the cell, under the old
// and the new codes.
TEST_P(RecodedDesign, LogsTheLiteralsOfTheOldAndNewCodes) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  const Design& d = GetParam();
  const fs::path dir = FreshDirectory(d.module + "_kiss2");
  const std::string source = std::string(ORMELO_TEST_DATA) + "/yosys/" + d.module + ".v";
  const ToolRun ran =
      RunTool({yosys, "-m", plugin, "-p",
               "read_verilog " + source +
                   "; proc; fsm_detect; fsm_extract; fsm_opt; fsm_export -o fsm.kiss2; "
                   "ormelo_recode -effort 40 -j 2 " +
                   d.options},
              dir);
  ASSERT_EQ(ran.exitCode, 0) << ran.output;
  std::smatch figures;
  ASSERT_TRUE(std::regex_search(ran.output, figures,
                                std::regex("; literals ([0-9]+) before, ([0-9]+) after")))
      << ran.output;
  const auto codes = LoggedCodeList(ran.output);
  ASSERT_FALSE(codes.empty()) << ran.output;
  std::vector<std::string> before, after;
  for (const auto& [from, to] : codes) {
    before.push_back(from);
    after.push_back(to);
  }

  const Machine machine = MachineFromExport(test::ReadFile(dir / "fsm.kiss2"));
  ASSERT_EQ(machine.StateCount(), static_cast<int32_t>(codes.size()));
  Machine open = machine;  // Yosys's reset code need not be zero
  open.resetState = kNoState;
  const auto old = CostEncoding(open, EncodingOf(before));
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->cost.literals, std::stoi(figures[1].str()));
  const auto recoded = CostEncoding(machine, EncodingOf(after));
  ASSERT_TRUE(recoded.has_value());
  EXPECT_EQ(recoded->cost.literals, std::stoi(figures[2].str()));
}

// A machine beyond Ormelo's limits, or one whose designer chose an encoding,
// keeps its codes (fsm_map still maps it), and the log says why.
TEST(YosysPlugin, LeavesSomeMachinesAsTheyAre) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  // Every bit of go is a control input of its own: with rst, 34 of them.
  const std::string body = R"(  integer i;
  always @(posedge clk) state <= rst ? 2'd0 : next;
  always @* begin
    next = state;
    on = state == 2'd2;
    case (state)
      2'd0: for (i = 0; i < WIDTH; i = i + 1) if (go[i]) next = 2'd1;
      2'd1: next = 2'd2;
      default: next = 2'd0;
    endcase
  end
endmodule
)";
  struct Case {
    const char* name;
    std::string declarations;
    std::string encoding;  // the cell's fsm_encoding after the pass
    std::string logged;
  };
  const Case cases[] = {
      {"wide", "parameter WIDTH = 33;\n  reg [1:0] state, next;\n", "auto",
       "left as Yosys found it: 34 control inputs, more than the 32 Ormelo takes"},
      {"chosen",
       "parameter WIDTH = 2;\n  (* fsm_encoding = \"one-hot\" *) reg [1:0] state;\n  reg [1:0] "
       "next;\n",
       "one-hot", "left as it is: its fsm_encoding is `one-hot'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = FreshDirectory(c.name);
    std::ofstream(dir / "fsm.v")
        << "module fsm(input clk, input rst, input [32:0] go, output reg on);\n  " << c.declarations
        << body;
    const ToolRun ran = RunTool({yosys, "-m", plugin, "-p",
                                 "read_verilog fsm.v; proc; fsm_detect; fsm_extract; fsm_opt; "
                                 "ormelo_recode; select -assert-count 1 t:$fsm a:fsm_encoding=" +
                                     c.encoding + "; fsm_map; select -assert-count 0 t:$fsm"},
                                dir);
    ASSERT_EQ(ran.exitCode, 0) << ran.output;
    EXPECT_NE(ran.output.find(c.logged), std::string::npos) << ran.output;
    // ormelo_fsm hands the same machines to fsm_recode and fsm_map.
    const ToolRun mapped =
        RunTool({yosys, "-m", plugin, "-p",
                 "read_verilog fsm.v; proc; opt -nodffe -nosdff; ormelo_fsm; select -assert-count "
                 "0 t:$fsm; select -assert-min 1 t:$dff t:$sdff"},
                dir);
    ASSERT_EQ(mapped.exitCode, 0) << mapped.output;
    EXPECT_NE(mapped.output.find("mapped by Yosys"), std::string::npos) << mapped.output;
  }
}

TEST(YosysPlugin, DocumentsItselfAndRefusesBadOptions) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  const fs::path dir = FreshDirectory("help");
  const ToolRun help = RunTool({yosys, "-m", plugin, "-p", "help ormelo_recode"}, dir);
  ASSERT_EQ(help.exitCode, 0) << help.output;
  for (const char* option : {"ormelo_recode [options] [selection]", "-effort <n>",
                             "-time-limit <seconds>", "-j <threads>", "-cost literals|pla-terms"})
    EXPECT_NE(help.output.find(option), std::string::npos) << option;
  for (const char* bad : {"-cost gates", "-time-limit 0", "-effort 0", "-j many"}) {
    const ToolRun ran =
        RunTool({yosys, "-m", plugin, "-p", std::string("ormelo_recode ") + bad}, dir);
    EXPECT_NE(ran.exitCode, 0) << bad << ":\n" << ran.output;
  }
  const ToolRun fsmHelp = RunTool({yosys, "-m", plugin, "-p", "help ormelo_fsm"}, dir);
  ASSERT_EQ(fsmHelp.exitCode, 0) << fsmHelp.output;
  for (const char* option :
       {"ormelo_fsm [options] [selection]", "-cost literals|and|lut4|lut6", "-time-limit <seconds>",
        "-j <threads>", "-minimise-states", "-codes <file>", "-codes-only"})
    EXPECT_NE(fsmHelp.output.find(option), std::string::npos) << option;
  std::ofstream(dir / "mixed.txt") << "00 01\n01 1\n";
  for (const char* bad : {"-cost pla-terms", "-time-limit -1", "-j x", "-codes none.txt",
                          "-codes mixed.txt", "-codes-only"}) {
    const ToolRun ran = RunTool({yosys, "-m", plugin, "-p", std::string("ormelo_fsm ") + bad}, dir);
    EXPECT_NE(ran.exitCode, 0) << bad << ":\n" << ran.output;
  }
}

// ormelo_recode -minimise-states: the cell fsm_map gets holds the merged
// machine's three states in two bits, every state of the source has its merged
// state's code in the register, and the netlist still does what the
// source does.
TEST(SlowOrmeloRecode, InstallsTheMinimisedMachine) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  REQUIRE(iverilog, FindTool("iverilog"), "iverilog");
  REQUIRE(vvp, FindTool("vvp"), "vvp");
  const Design& d = *std::find_if(Designs().begin(), Designs().end(),
                                  [](const Design& x) { return x.module == "twice"; });
  const fs::path dir = FreshDirectory("twice_recode");
  const ToolRun synthesis = RunTool(
      {yosys, "-m", plugin, "-p",
       "read_verilog " + Source(d) +
           "; proc; fsm_detect; fsm_extract; fsm_opt; opt_clean; fsm_opt; fsm_expand; opt_clean; "
           "fsm_opt; ormelo_recode -minimise-states -j 2; fsm_info; fsm_map; synth; rename twice "
           "twice_net; write_verilog -noattr net.v"},
      dir);
  ASSERT_EQ(synthesis.exitCode, 0) << synthesis.output;
  EXPECT_NE(synthesis.output.find("minimised 6 -> 3 states (proven); codes"), std::string::npos)
      << synthesis.output;
  EXPECT_NE(synthesis.output.find("Number of state bits:       2"), std::string::npos)
      << synthesis.output;
  const std::map<std::string, std::string> codes = LoggedCodes(synthesis.output, d.module, d.state);
  ASSERT_EQ(codes.size(), 6u) << synthesis.output;
  EXPECT_EQ(codes.at(d.resetCode), "00");
  ExpectSameAsSource(d, dir, Source(d), codes, iverilog, vvp);
}

// Compares of more signals than every point can be run over, and more
// compares than a machine takes inputs: the cones are read as sums of cubes
// over the 20 signals and the reset, and the netlist still matches the
// source, under the pass's own codes and under given ones.
TEST(SlowOrmeloFsmCubes, ReadsAnFsmOfMoreSignalsThanItsPointsAllow) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  REQUIRE(iverilog, FindTool("iverilog"), "iverilog");
  REQUIRE(vvp, FindTool("vvp"), "vvp");
  const Design parser{"frame_parser",
                      {{"field", 16}, {"valid"}, {"last"}, {"err"}, {"ready"}},
                      {{"kind", 2}, {"take"}, {"drop"}, {"done"}, {"busy"}},
                      "state",
                      "0000",
                      "",
                      false};
  const std::string given =
      "0000 0001\n0001 0011\n0010 0010\n0011 0110\n0100 0111\n"
      "0101 0101\n0110 0100\n0111 1100\n1000 1101\n";
  for (const char* options : {"-cost literals", "-cost lut6 -codes codes.txt -codes-only"}) {
    SCOPED_TRACE(options);
    const fs::path dir = FreshDirectory("frame_parser_cubes");
    std::ofstream(dir / "codes.txt") << given;
    const ToolRun synthesis =
        RunTool({yosys, "-m", plugin, "-p", BuildScript(parser, options)}, dir);
    ASSERT_EQ(synthesis.exitCode, 0) << synthesis.output;
    EXPECT_NE(synthesis.output.find("34 inputs, 9 outputs (read as 21 inputs"), std::string::npos)
        << synthesis.output;
    EXPECT_EQ(synthesis.output.find("mapped by Yosys"), std::string::npos) << synthesis.output;
    const std::map<std::string, std::string> codes =
        LoggedCodes(synthesis.output, parser.module, parser.state);
    ASSERT_FALSE(codes.empty()) << synthesis.output;
    ExpectSameAsSource(parser, dir, Source(parser), codes, iverilog, vvp);
  }
}

// Compares of 34 signals and the reset are more than a machine takes
// inputs, and the log says so.
TEST(SlowOrmeloFsmCubes, SaysWhyItDoesNotReadAnFsmOfMoreThan32Signals) {
  REQUIRE(plugin, Plugin(), "the Yosys plugin (yosys-config)");
  REQUIRE(yosys, FindTool("yosys"), "yosys");
  const fs::path dir = FreshDirectory("wide_compares");
  {
    std::ofstream v(dir / "wide.v");
    v << "module wide (input wire clk, input wire rst, input wire [33:0] w, output reg [4:0] y);\n"
         "  reg [1:0] state, next;\n"
         "  always @(posedge clk) state <= rst ? 2'd0 : next;\n"
         "  always @* begin\n    next = state;\n    y = 0;\n    case (state)\n";
    // A pair of bits per compare, each state its own polarity of them.
    for (int s = 0; s < 3; ++s) {
      v << "      2'd" << s << ": casez (w)\n";
      for (int i = 0; i < 17; ++i) {
        std::string pattern(34, '?');
        pattern[static_cast<size_t>(2 * i)] = s == 2 ? '0' : '1';
        pattern[static_cast<size_t>(2 * i + 1)] = s == 1 ? '0' : '1';
        v << "        34'b" << pattern << ": begin next = 2'd" << (i + s) % 3 << "; y = " << i
          << "; end\n";
      }
      v << "      endcase\n";
    }
    v << "      default: next = 2'd0;\n";
    v << "    endcase\n  end\nendmodule\n";
  }
  const ToolRun ran = RunTool({yosys, "-m", plugin, "-p",
                               "read_verilog wide.v; proc; opt -nodffe -nosdff; ormelo_fsm "
                               "-cost literals -j 1"},
                              dir);
  ASSERT_EQ(ran.exitCode, 0) << ran.output;
  const std::regex why(
      "not read over its inputs: its control inputs come from (\\d+) signals, "
      "more than 32");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(ran.output, m, why)) << ran.output;
  EXPECT_GT(std::stoi(m[1]), 32);
}

}  // namespace
}  // namespace ormelo

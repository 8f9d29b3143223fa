/*
 * Writes an encoded machine over four variables, one input and three code bits, as KISS2, BLIF or
 * Verilog text, and puts finished text on disk. EncodeOptimum and EncodeSolution gather codes and
 * equation texts into an EncodedMachine, and Export picks the writer. The BLIF and Verilog writers
 * turn the texts back into products with ParseAll and take their port names from PortNames, while
 * KISS2 works from the transitions and codes. WriteWholeFile stands apart: it takes any content
 * and normally replaces a file through a temporary one.
 */
#include "io/export.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>

#include "io/printable.h"
#include "logic/minimize.h"
#include "text/text_forms.h"

#ifndef O_BINARY
// Windows needs O_BINARY to stop newline translation; where the flag does not exist, 0 leaves the
// open flags as they are.
#define O_BINARY 0
#endif

namespace ormelo {

namespace {

// One literal of a product: variable 0 is u, 1..3 are x1..x3.
struct Literal {
  // Also the bit number in the masks of seen and used variables.
  int var = 0;
  bool complemented = false;
};
using Product = std::vector<Literal>;

struct Equation {
  std::string name;               // "D1", "J2", "Z1", ...
  std::vector<Product> products;  // none: constant 0; one empty: constant 1
};

// Entry 0 only keeps the index aligned: the writers put the input port's name in place of u.
constexpr const char* kVarNames[4] = {"u", "x1", "x2", "x3"};

// Reads a name and a sum into products: "D1 = ux1' + x3" gives the name D1 and the products ux1'
// and x3. The separators must be exactly " = " and " + ", and a constant may only stand alone.
// Throws std::invalid_argument for other text.
Equation ParseEquation(std::string_view text) {
  const size_t eq = text.find(" = ");
  if (eq == std::string_view::npos || eq == 0) {
    throw std::invalid_argument("not an equation: '" + std::string(text) + "'");
  }
  Equation equation{std::string(text.substr(0, eq)), {}};
  std::string_view sum = text.substr(eq + 3);
  if (sum == "0" || sum.empty()) return equation;
  if (sum == "1") {
    equation.products.emplace_back();
    return equation;
  }
  auto fail = [&] { throw std::invalid_argument("not a sum of products: '" + std::string(text) + "'"); };
  while (true) {
    const size_t plus = sum.find(" + ");
    const std::string_view product = sum.substr(0, plus);
    Product literals;
    int seen = 0;
    // i moves by the length of each name and its quote: in ux1', u is read at 0, x1 at 1, and the
    // quote at 3 ends the product.
    for (size_t i = 0; i < product.size();) {
      int var = 0;
      if (product[i] == 'u') {
        i += 1;
      } else if (product[i] == 'x' && i + 1 < product.size() && product[i + 1] >= '1' &&
                 product[i + 1] <= '3') {
        var = product[i + 1] - '0';
        i += 2;
      } else {
        fail();
      }
      const bool complemented = i < product.size() && product[i] == '\'';
      if (complemented) ++i;
      // Refuses a repeat such as x1x1 as well as a contradiction such as x1x1'. A product thus
      // holds at most one literal per variable, which fits the one column BlifNames has for it.
      if (seen & (1 << var)) fail();
      seen |= 1 << var;
      literals.push_back({var, complemented});
    }
    // An empty product stands for constant 1, so a dangling plus sign must not produce one.
    if (literals.empty()) fail();
    std::sort(literals.begin(), literals.end(),
              [](const Literal& a, const Literal& b) { return a.var < b.var; });
    equation.products.push_back(std::move(literals));
    if (plus == std::string_view::npos) break;
    sum.remove_prefix(plus + 3);
  }
  return equation;
}

struct Parsed {
  std::vector<Equation> next;     // D1..D3, T1..T3, or J1, K1, .., K3
  std::vector<Equation> outputs;  // Z1..Zm
};

// Parses the equations and checks their count, names and order, so that the writers can use a
// position as an index: parsed.outputs[k] is Z(k+1) and belongs to port k + 1. Throws
// std::invalid_argument on a mismatch.
Parsed ParseAll(const EncodedMachine& e) {
  Parsed parsed;
  const size_t wanted = e.kind == FlipFlopKind::JK ? 6 : 3;
  if (e.equations.size() != wanted) throw std::invalid_argument("wrong number of flip-flop equations");
  if (e.outputs.size() != static_cast<size_t>(e.machine.outputCount)) {
    throw std::invalid_argument("wrong number of output equations");
  }
  for (size_t i = 0; i < wanted; ++i) {
    Equation eq = ParseEquation(e.equations[i]);
    // For JK, i = 3 gives v = 2 and the letter K, so the fourth text must be K2.
    const int v = e.kind == FlipFlopKind::JK ? static_cast<int>(i / 2) + 1 : static_cast<int>(i) + 1;
    const char letter = e.kind == FlipFlopKind::D   ? 'D'
                        : e.kind == FlipFlopKind::T ? 'T'
                                                    : (i % 2 ? 'K' : 'J');
    if (eq.name != Cat({std::string_view(&letter, 1), std::to_string(v)})) {
      throw std::invalid_argument("unexpected equation '" + e.equations[i] + "'");
    }
    parsed.next.push_back(std::move(eq));
  }
  for (size_t k = 0; k < e.outputs.size(); ++k) {
    Equation eq = ParseEquation(e.outputs[k]);
    if (eq.name != Cat({"Z", std::to_string(k + 1)})) {
      throw std::invalid_argument("unexpected output equation '" + e.outputs[k] + "'");
    }
    parsed.outputs.push_back(std::move(eq));
  }
  return parsed;
}

// An empty list gets the state letters; any other length than nstates throws, since the writers
// index names by state.
std::vector<std::string> NamesOrLetters(std::vector<std::string> names, int32_t nstates) {
  if (names.empty()) {
    for (int32_t s = 0; s < nstates; ++s) names.emplace_back(StateLetter(s + 1));
  }
  if (names.size() != static_cast<size_t>(nstates)) throw std::invalid_argument("one name per state");
  return names;
}

// Exact minimum output equations under the given codes.
std::vector<std::string> MinimumOutputs(const Machine& m, const std::array<uint8_t, kMaxMachineStates>& codes) {
  std::vector<std::string> outputs;
  for (int32_t k = 0; k < m.outputCount; ++k) {
    // One bit per point, at u * 8 + code: input 1 in a state with code 5 is bit 13.
    uint16_t on = 0;
    uint16_t care = 0;
    for (int u = 0; u < 2; ++u) {
      for (int32_t s = 0; s < m.nstates; ++s) {
        if (!((m.outputCare[u][s] >> k) & 1)) continue;
        const auto point = static_cast<uint16_t>(1u << (u * 8 + codes[static_cast<size_t>(s)]));
        care = static_cast<uint16_t>(care | point);
        if ((m.outputValue[u][s] >> k) & 1) on = static_cast<uint16_t>(on | point);
      }
    }
    // The complement of care goes in as the don't-care set. It covers unspecified outputs and the
    // codes that belong to no state.
    outputs.push_back(Cat({"Z", std::to_string(k + 1), " = ", MinimumSumOfProducts(on, static_cast<uint16_t>(~care))}));
  }
  return outputs;
}

bool IsIdentChar(unsigned char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
}

// Letters, digits and '_' only, cut to 60 characters.
std::string IdentifierChars(std::string_view text) {
  std::string out;
  // Works on bytes, so a UTF-8 letter of two bytes becomes two underscores.
  for (unsigned char ch : text) {
    if (out.size() == 60) break;
    out += IsIdentChar(ch) ? static_cast<char>(ch) : '_';
  }
  return out;
}

// Verilog-2005 keywords, and the SystemVerilog ones tools also reserve.
constexpr std::string_view kKeywords[] = {
    "alias", "always", "always_comb", "always_ff", "always_latch", "and", "assert", "assign",
    "assume", "automatic", "before", "begin", "bind", "bins", "binsof", "bit", "break", "buf",
    "bufif0", "bufif1", "byte", "case", "casex", "casez", "cell", "chandle", "class", "clocking",
    "cmos", "config", "const", "constraint", "context", "continue", "cover", "covergroup",
    "coverpoint", "cross", "deassign", "default", "defparam", "design", "disable", "dist", "do",
    "edge", "else", "end", "endcase", "endclass", "endclocking", "endconfig", "endfunction",
    "endgenerate", "endgroup", "endinterface", "endmodule", "endpackage", "endprimitive",
    "endprogram", "endproperty", "endsequence", "endspecify", "endtable", "endtask", "enum",
    "event", "expect", "export", "extends", "extern", "final", "first_match", "for", "force",
    "foreach", "forever", "fork", "forkjoin", "function", "generate", "genvar", "highz0", "highz1",
    "if", "iff", "ifnone", "ignore_bins", "illegal_bins", "import", "incdir", "include", "initial",
    "inout", "input", "inside", "instance", "int", "integer", "interface", "intersect", "join",
    "join_any", "join_none", "large", "liblist", "library", "local", "localparam", "logic",
    "longint", "macromodule", "matches", "medium", "modport", "module", "nand", "negedge", "new",
    "nmos", "nor", "noshowcancelled", "not", "notif0", "notif1", "null", "or", "output", "package",
    "packed", "parameter", "pmos", "posedge", "primitive", "priority", "program", "property",
    "protected", "pull0", "pull1", "pulldown", "pullup", "pulsestyle_ondetect",
    "pulsestyle_onevent", "pure", "rand", "randc", "randcase", "randsequence", "rcmos", "real",
    "realtime", "ref", "reg", "release", "repeat", "return", "rnmos", "rpmos", "rtran", "rtranif0",
    "rtranif1", "scalared", "sequence", "shortint", "shortreal", "showcancelled", "signed", "small",
    "solve", "specify", "specparam", "static", "string", "strong0", "strong1", "struct", "super",
    "supply0", "supply1", "table", "tagged", "task", "this", "throughout", "time", "timeprecision",
    "timeunit", "tran", "tranif0", "tranif1", "tri", "tri0", "tri1", "triand", "trior", "trireg",
    "type", "typedef", "union", "unique", "unsigned", "use", "uwire", "var", "vectored", "virtual",
    "void", "wait", "wait_order", "wand", "weak0", "weak1", "while", "wildcard", "wire", "with",
    "within", "wor", "xnor", "xor"};

bool IsKeyword(std::string_view name) {
  return std::find(std::begin(kKeywords), std::end(kKeywords), name) != std::end(kKeywords);
}

// Makes a legal module name of any text: 3bit becomes fsm_3bit and module becomes fsm_module. The
// prefix is added after the cut, so a name can reach 64 characters.
std::string ModuleIdentifier(std::string_view text) {
  std::string name = IdentifierChars(text);
  // all_of holds for an empty string too, so name[0] below has a character to read.
  if (std::all_of(name.begin(), name.end(), [](char ch) { return ch == '_'; })) return "ormelo_fsm";
  if ((name[0] >= '0' && name[0] <= '9') || IsKeyword(name)) name = "fsm_" + name;
  return name;
}

// One localparam name per state, all different: S_ keeps them clear of
// keywords and of the module's own nets.
std::vector<std::string> StateIdentifiers(const std::vector<std::string>& names) {
  std::vector<std::string> ids;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string id = "S_" + IdentifierChars(names[i]);
    // Different state names can reduce to the same identifier: a-b and a+b both give S_a_b, and
    // the second, at i = 1, becomes S_a_b_B. The loop ends because id grows on each turn.
    while (std::find(ids.begin(), ids.end(), id) != ids.end()) {
      id += '_';
      id += static_cast<char>('A' + i);
    }
    ids.push_back(std::move(id));
  }
  return ids;
}

// A KISS2 reader splits on blanks and stops at '#'; '*' and '-' mean no state.
std::string Kiss2Name(std::string_view name) {
  if (name.empty() || name == "*" || name == "-") return Cat({"s", IdentifierChars(name)});
  std::string out;
  // ch is unsigned so that bytes from 0x80 up, as in UTF-8 text, pass unchanged; as negative
  // values they would fall under the control characters.
  for (unsigned char ch : name) out += (ch <= 0x20 || ch == 0x7F || ch == '#') ? '_' : static_cast<char>(ch);
  return out;
}

// The input nets an equation reads, in the order u, x1, x2, x3.
int UsedVars(const Equation& eq) {
  int used = 0;
  for (const Product& p : eq.products)
    for (const Literal& l : p) used |= 1 << l.var;
  return used;
}

// Writes the table that drives net. Its columns are the used variables in the order of kVarNames,
// and each product is a row with a dash for a column it does not read: for ux1' + x3 the rows are
// 10- and --1.
void BlifNames(std::string& out, const Equation& eq, const std::string& net,
               const std::string& input) {
  const int used = UsedVars(eq);
  out += ".names";
  for (int v = 0; v < 4; ++v) {
    if (used & (1 << v)) out += Cat({" ", v == 0 ? std::string_view(input) : kVarNames[v]});
  }
  out += " " + net + "\n";
  for (const Product& p : eq.products) {
    for (int v = 0; v < 4; ++v) {
      if (!(used & (1 << v))) continue;
      char ch = '-';
      for (const Literal& l : p) {
        if (l.var == v) ch = l.complemented ? '0' : '1';
      }
      out += ch;
    }
    // Without columns, constant 1 is the single row 1 and constant 0 has no row at all.
    out += used ? " 1\n" : "1\n";
  }
}

// ux1' + x3 gives (u & ~x1) | x3, with the port name for u. Parentheses go round a product of
// several literals, and only when there is more than one product.
std::string VerilogSum(const Equation& eq, const std::string& input) {
  if (eq.products.empty()) return "1'b0";
  std::string out;
  for (size_t i = 0; i < eq.products.size(); ++i) {
    const Product& p = eq.products[i];
    if (p.empty()) return "1'b1";
    if (i) out += " | ";
    const bool group = eq.products.size() > 1 && p.size() > 1;
    if (group) out += "(";
    for (size_t j = 0; j < p.size(); ++j) {
      if (j) out += " & ";
      if (p[j].complemented) out += "~";
      out += p[j].var == 0 ? input : std::string(kVarNames[p[j].var]);
    }
    if (group) out += ")";
  }
  return out;
}

// Lists the nets of all three flip-flop kinds, so a port gets the same name whichever kind is
// exported.
bool IsOwnNet(std::string_view name) {
  static constexpr std::string_view kOwn[] = {
      "clk", "rst", "state", "x1", "x2", "x3", "x1_next", "x2_next", "x3_next", "D1", "D2",
      "D3",  "T1",  "T2",    "T3", "J1", "J2", "J3",      "K1",      "K2",      "K3"};
  return std::find(std::begin(kOwn), std::end(kOwn), name) != std::end(kOwn);
}

// Writes everything and closes fd; the errno of the first failure, or 0.
int WriteAll(int fd, std::string_view content) {
  int writeErrno = 0;
  for (size_t done = 0; done < content.size() && !writeErrno;) {
    // The cap of 1 MiB keeps the count within the narrower types that write takes or returns on
    // some platforms.
    const auto chunk = static_cast<unsigned>(std::min<size_t>(content.size() - done, 1u << 20));
    const auto wrote = write(fd, content.data() + done, chunk);
    if (wrote <= 0) {
      // A write of 0 bytes sets no errno and could repeat for ever, so it counts as EIO.
      writeErrno = wrote < 0 ? errno : EIO;
    } else {
      done += static_cast<size_t>(wrote);
    }
  }
  // close can report a delayed write error. It counts only if no write failed before, so the first
  // failure is the one returned.
  if (close(fd) != 0 && !writeErrno) writeErrno = errno;
  return writeErrno;
}

}  // namespace

EncodedMachine EncodeOptimum(const Machine& machine, std::vector<std::string> stateNames,
                             int32_t resetState, const Optimum& optimum) {
  EncodedMachine e;
  e.machine = machine;
  e.stateNames = NamesOrLetters(std::move(stateNames), machine.nstates);
  e.resetState = resetState;
  e.kind = optimum.kind;
  e.codes = optimum.codes;
  e.equations = optimum.equations;
  e.outputs = optimum.outputs;
  return e;
}

// index is 0-based and must lie below SolutionCount. The stored equations are taken as D
// equations, and the outputs are minimised here, after the codes they depend on are filled in.
EncodedMachine EncodeSolution(const Machine& machine, std::vector<std::string> stateNames,
                              int32_t resetState, const SearchState& ws, int32_t index) {
  if (index < 0 || index >= ws.SolutionCount) throw std::out_of_range("no such solution");
  EncodedMachine e;
  e.machine = machine;
  e.stateNames = NamesOrLetters(std::move(stateNames), machine.nstates);
  e.resetState = resetState;
  e.kind = FlipFlopKind::D;
  const SolutionRecord& solution = ws.Solutions[index];
  for (int32_t s = 0; s < machine.nstates; ++s) {
    e.codes[static_cast<size_t>(s)] = static_cast<uint8_t>(StateCode(solution, s + 1));
  }
  for (int v = 0; v < 3; ++v) e.equations.push_back(ws.SolutionEquations[index][v]);
  e.outputs = MinimumOutputs(machine, e.codes);
  return e;
}

// Collects the transition lines first, since .p in the header needs their count, then puts the
// header, the names, the codes and the reset state before them.
std::string ExportKiss2(const EncodedMachine& e) {
  const Machine& m = e.machine;
  std::vector<std::string> names;
  for (const std::string& name : e.stateNames) names.push_back(Kiss2Name(name));
  auto outputBits = [&](int u, int32_t s) {
    std::string bits;
    for (int32_t k = 0; k < m.outputCount; ++k) {
      bits += !((m.outputCare[u][s] >> k) & 1) ? '-' : ((m.outputValue[u][s] >> k) & 1) ? '1' : '0';
    }
    return bits;
  };
  std::string lines;
  int32_t count = 0;
  for (int32_t s = 0; s < m.nstates; ++s) {
    auto specified = [&](int u) {
      // A state and input with neither a next state nor a specified output get no line; with
      // outputs only, the line has * as its next state.
      return (m.next[u][s] >= 1 && m.next[u][s] <= m.nstates) || m.outputCare[u][s] != 0;
    };
    auto line = [&](const char* input, int u) {
      const int32_t next = m.next[u][s];
      lines += std::string(input) + " " + names[static_cast<size_t>(s)] + " " +
               (next >= 1 && next <= m.nstates ? names[static_cast<size_t>(next - 1)] : std::string("*"));
      if (m.outputCount) {
        lines += ' ';
        lines += outputBits(u, s);
      }
      lines += "\n";
      ++count;
    };
    // Equal behaviour for both inputs folds into one line with - as the input. Values are masked
    // by outputCare, so a difference in an unspecified bit does not keep the lines apart.
    const bool same = m.next[0][s] == m.next[1][s] && m.outputCare[0][s] == m.outputCare[1][s] &&
                      (m.outputValue[0][s] & m.outputCare[0][s]) == (m.outputValue[1][s] & m.outputCare[1][s]);
    if (same && specified(0)) {
      line("-", 0);
      continue;
    }
    if (specified(0)) line("0", 0);
    if (specified(1)) line("1", 1);
  }
  std::string out = ".i 1\n.o " + std::to_string(m.outputCount) + "\n.p " + std::to_string(count) + "\n.s " +
                    std::to_string(m.nstates) + "\n";
  // A list of names whose length does not match the columns is left out.
  if (e.inputNames.size() == 1) out += Cat({".ilb ", Kiss2Name(e.inputNames[0]), "\n"});
  if (m.outputCount > 0 && e.outputNames.size() == static_cast<size_t>(m.outputCount)) {
    out += ".ob";
    for (const std::string& name : e.outputNames) out += Cat({" ", Kiss2Name(name)});
    out += "\n";
  }
  // The codes come before .r and the transitions, so that a reader numbers
  // the states in this order again.
  for (int32_t s = 0; s < m.nstates; ++s) {
    out += ".code " + names[static_cast<size_t>(s)] + " " + CodeText(e.codes[static_cast<size_t>(s)]) + "\n";
  }
  if (e.resetState >= 1 && e.resetState <= m.nstates) {
    out += ".r " + names[static_cast<size_t>(e.resetState - 1)] + "\n";
  }
  return out + lines + ".e\n";
}

// Builds the model from parsed equations, which are checked before any text is made. ports has the
// input at 0 and the outputs from 1 on, hence the k + 1 for output k.
std::string ExportBlif(const EncodedMachine& e, std::string_view modelName) {
  const Parsed parsed = ParseAll(e);
  const bool reset = e.resetState >= 1 && e.resetState <= e.machine.nstates;
  const uint8_t resetCode = reset ? e.codes[static_cast<size_t>(e.resetState - 1)] : 0;
  const std::vector<std::string> ports = PortNames(e);
  std::string out = ".model " + ModuleIdentifier(modelName) + "\n";
  out += ".inputs " + ports[0] + " clk\n.outputs";
  for (size_t k = 1; k < ports.size(); ++k) out += " " + ports[k];
  out += "\n";
  // Rising-edge latches on clk, so that a synthesis flow keeps them clocked;
  // 3 is an unknown initial value.
  for (int v = 1; v <= 3; ++v) {
    const std::string x = Cat({"x", std::to_string(v)});
    // A D latch takes its equation's net directly. T and JK latches take the x1_next to x3_next
    // nets, which the tables after the equations define.
    out += Cat({".latch ",
                e.kind == FlipFlopKind::D ? Cat({"D", std::to_string(v)}) : Cat({x, "_next"}), " ",
                x, " re clk ", reset ? (CodeBit(resetCode, v) ? "1" : "0") : "3", "\n"});
  }
  for (const Equation& eq : parsed.next) BlifNames(out, eq, eq.name, ports[0]);
  for (int v = 1; v <= 3; ++v) {
    const std::string x = Cat({"x", std::to_string(v)});
    const std::string n = std::to_string(v);
    if (e.kind == FlipFlopKind::T) {
      out += ".names T" + n + " " + x + " " + x + "_next\n10 1\n01 1\n";
    } else if (e.kind == FlipFlopKind::JK) {
      out += ".names J" + n + " K" + n + " " + x + " " + x + "_next\n1-0 1\n-01 1\n";
    }
  }
  for (size_t k = 0; k < parsed.outputs.size(); ++k)
    BlifNames(out, parsed.outputs[k], ports[k + 1], ports[0]);
  return out + ".end\n";
}

// Writes a module with the codes as localparams, the equations as assigns and one clocked block
// for the three bits. rst is synchronous, being tested only at the clock edge.
std::string ExportVerilog(const EncodedMachine& e, std::string_view moduleName) {
  const Parsed parsed = ParseAll(e);
  const std::vector<std::string> ids = StateIdentifiers(e.stateNames);
  const std::vector<std::string> ports = PortNames(e);
  std::string out = "module " + ModuleIdentifier(moduleName) +
                    " (\n  input clk,\n  input rst,\n  input " + ports[0] + ",\n";
  for (size_t k = 1; k < ports.size(); ++k) out += "  output " + ports[k] + ",\n";
  out += "  output [2:0] state\n);\n";
  out += "  // Codes x1 x2 x3, as state[2:0].\n";
  for (size_t s = 0; s < ids.size(); ++s) {
    out += "  localparam [2:0] " + ids[s] + " = 3'b" + CodeText(e.codes[s]) + ";\n";
  }
  out += "\n  reg x1, x2, x3;\n  wire";
  for (size_t i = 0; i < parsed.next.size(); ++i) out += (i ? ", " : " ") + parsed.next[i].name;
  out += ";\n\n";
  for (const Equation& eq : parsed.next)
    out += "  assign " + eq.name + " = " + VerilogSum(eq, ports[0]) + ";\n";
  for (size_t k = 0; k < parsed.outputs.size(); ++k) {
    out += "  assign " + ports[k + 1] + " = " + VerilogSum(parsed.outputs[k], ports[0]) + ";\n";
  }
  out += "  assign state = {x1, x2, x3};\n\n";
  // rst needs some state to load even when the machine names none, so the first state serves;
  // ExportBlif leaves the start unknown in that case.
  const int32_t start = e.resetState >= 1 && e.resetState <= e.machine.nstates ? e.resetState : 1;
  out += "  always @(posedge clk)\n    if (rst)\n      {x1, x2, x3} <= " + ids[static_cast<size_t>(start - 1)] +
         ";\n    else\n";
  switch (e.kind) {
    case FlipFlopKind::D:
      out += "      {x1, x2, x3} <= {D1, D2, D3};\n";
      break;
    case FlipFlopKind::T:
      out += "      {x1, x2, x3} <= {x1 ^ T1, x2 ^ T2, x3 ^ T3};\n";
      break;
    case FlipFlopKind::JK:
      // J sets a bit that is 0, and K = 0 holds a bit that is 1. In Verilog & binds tighter than
      // |, so the terms need no parentheses.
      out += "      {x1, x2, x3} <= {J1 & ~x1 | ~K1 & x1, J2 & ~x2 | ~K2 & x2, J3 & ~x3 | ~K3 & x3};\n";
      break;
  }
  return out + "endmodule\n";
}

// Gives the input port at 0, then the outputs. Missing names fall back to u and to z1, z2 and so
// on. The order decides who keeps a name: if the input and an output are both called a, the input
// stays a and the output becomes p_a.
std::vector<std::string> PortNames(const EncodedMachine& e) {
  std::vector<std::string> ports;
  auto add = [&](const std::vector<std::string>& names, size_t i, std::string fallback) {
    if (i >= names.size()) {
      ports.push_back(std::move(fallback));
      return;
    }
    std::string id = IdentifierChars(names[i]);
    const bool plain = !id.empty() && !(id[0] >= '0' && id[0] <= '9') &&
                       !std::all_of(id.begin(), id.end(), [](char ch) { return ch == '_'; });
    auto taken = [&](const std::string& name) {
      return IsKeyword(name) || IsOwnNet(name) ||
             std::find(ports.begin(), ports.end(), name) != ports.end();
    };
    // An input clk becomes p_clk; an output clk after it finds that taken and becomes p_clk_.
    if (!plain || taken(id)) {
      id = Cat({"p_", id});
      while (taken(id)) id += '_';
    }
    ports.push_back(std::move(id));
  };
  add(e.inputNames, 0, "u");
  for (int32_t k = 0; k < e.machine.outputCount; ++k) {
    add(e.outputNames, static_cast<size_t>(k), Cat({"z", std::to_string(k + 1)}));
  }
  return ports;
}

std::string Export(ExportFormat format, const EncodedMachine& encoded, std::string_view name) {
  switch (format) {
    case ExportFormat::Kiss2: return ExportKiss2(encoded);
    case ExportFormat::Blif: return ExportBlif(encoded, name);
    case ExportFormat::Verilog: return ExportVerilog(encoded, name);
  }
  return {};
}

namespace {

// The file a chain of links ends at, whether or not it exists: writing
// through a link writes that file and keeps the link.
std::filesystem::path LinkTarget(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  fs::path real = path;
  std::error_code error;
  // The limit on hops ends a circle of links.
  for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(real, error)); ++hop) {
    const fs::path next = fs::read_symlink(real, error);
    if (error) break;
    // A relative link counts from the folder that holds it, not from the working directory.
    real = next.is_absolute() ? next : real.parent_path() / next;
  }
  return real;
}

// Into the file as it stands, for what cannot be replaced: a device, a
// pipe, or a file in a folder that takes no new files.
void WriteInPlace(const std::string& path, std::string_view content,
                  const std::function<void(std::string_view)>& fail) {
  // There is no O_CREAT, so a missing file is an error. O_TRUNC empties a regular file before the
  // first byte is written, so here a failed write does not keep the old content.
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_BINARY);
  // fail has to throw: returning would carry fd = -1 into WriteAll.
  if (fd < 0) fail(std::strerror(errno));
  if (const int writeErrno = WriteAll(fd, content)) fail(std::strerror(writeErrno));
}

}  // namespace

// Writes a temporary file beside the target and renames it over the target, so on this way a
// failed write leaves the old content whole. WriteInPlace serves the targets where that cannot
// work. Throws std::runtime_error with the path and the reason.
void WriteWholeFile(const std::string& path, std::string_view content) {
  namespace fs = std::filesystem;
  const std::string shown = Cat({"'", PrintableWhole(path), "'"});
  const std::function<void(std::string_view)> fail = [&](std::string_view why) {
    throw std::runtime_error(Cat({"cannot write ", shown, why.empty() ? "" : ": ", why}));
  };
  std::error_code error;
  const fs::file_status target = fs::status(path, error);
  if (fs::is_directory(target)) fail("it is a folder");
  // A device or a pipe (/dev/null, /dev/stdout) cannot be replaced whole,
  // and renaming over it would put a plain file in its place.
  if (fs::exists(target) && !fs::is_regular_file(target)) {
    WriteInPlace(path, content, fail);
    return;
  }
  // The rename must hit the file at the end of the links; renaming onto path itself would replace
  // the link.
  const std::string real = LinkTarget(path).string();
  const bool replacing = fs::exists(target);
  if (replacing) {
    // A file the user may not write is not replaced either: the rename
    // would get past its permissions.
    const int probe = open(real.c_str(), O_WRONLY | O_BINARY);
    if (probe < 0) fail(std::strerror(errno));
    close(probe);
  }
  // O_EXCL: a file that is already there, or a link planted under the
  // temporary name, is never written into. A new file's permissions are the
  // umask's, a replaced one keeps its own.
  std::random_device random;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 20 && fd < 0; ++attempt) {
    // The temporary file lies in the target's own folder, because a rename does not work across
    // file systems.
    temp = real + ".tmp" + std::to_string(random() % 1000000u);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
    // Only a name clash is worth another random name.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    // Saved at once, since later calls may change errno.
    const int openErrno = errno;
    // The probe has shown that the file itself can be opened for writing, so it can still be
    // written in place; a new file has no such way out.
    if (replacing && (openErrno == EACCES || openErrno == EPERM || openErrno == EROFS)) {
      WriteInPlace(real, content, fail);
      return;
    }
    fail(std::strerror(openErrno));
  }
  auto removeTemp = [&] {
    // A separate error code keeps the message in error for the fail that follows.
    std::error_code ignored;
    fs::remove(temp, ignored);
  };
  if (const int writeErrno = WriteAll(fd, content)) {
    removeTemp();
    fail(std::strerror(writeErrno));
  }
  if (replacing) {
    // This comes before the rename, so the file does not appear under its real name with the
    // umask's permissions.
    fs::permissions(temp, target.permissions(), error);
    if (error) {
      removeTemp();
      fail(PrintableWhole(error.message()));
    }
  }
  fs::rename(temp, real, error);
  if (error) {
    removeTemp();
    fail(PrintableWhole(error.message()));
  }
}

// out/my-fsm.v gives my_fsm: the folder and the last extension go, and ModuleIdentifier deals with
// the rest. A dot in first place is no extension, so .v is not cut to nothing.
std::string ModuleNameFromPath(std::string_view path) {
  if (path.empty() || path == "-") return "ormelo_fsm";
  if (const size_t slash = path.find_last_of("/\\"); slash != std::string_view::npos) {
    path.remove_prefix(slash + 1);
  }
  if (const size_t dot = path.rfind('.'); dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
  return ModuleIdentifier(path);
}

}  // namespace ormelo

/*
 * Rewrites names taken from input text or paths into forms the written formats can carry.
 * IdentifierChars is the common first step and yields only letters, digits and '_';
 * ModuleIdentifier, StateIdentifiers and PortNames then add a prefix or suffix where the result
 * could still be a number, a keyword or a repeat. ModuleNameFromPath cuts a path down to its base
 * name and hands that to ModuleIdentifier. Kiss2Name is looser and replaces just the characters
 * that would break a line of that format. Nothing is stored between calls, so the same arguments
 * give the same names.
 */
#include "io/identifiers.h"

#include <algorithm>

#include "io/printable.h"

namespace ormelo {

namespace {

// Spelled out as ASCII ranges, so the locale has no say as it would with isalnum. Bytes from 0x80
// up fall outside each range, which is why the parameter is unsigned.
bool IsIdentChar(unsigned char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '_';
}

}  // namespace

// Works byte by byte: "a-b" gives "a_b", and a letter of two bytes in UTF-8 gives "__". The result
// may be empty, start with a digit or be a keyword, so callers that need a legal identifier must
// see to that themselves.
std::string IdentifierChars(std::string_view text) {
  std::string out;
  for (unsigned char ch : text) {
    // The cut at 60 characters can make two long names equal even if they differ further on, so
    // uniqueness has to be checked on the result and not on the original text.
    if (out.size() == 60) break;
    out += IsIdentChar(ch) ? static_cast<char>(ch) : '_';
  }
  return out;
}

namespace {

// Verilog-2005 keywords, and the SystemVerilog ones tools also reserve.
constexpr std::string_view kKeywords[] = {"alias",
                                          "always",
                                          "always_comb",
                                          "always_ff",
                                          "always_latch",
                                          "and",
                                          "assert",
                                          "assign",
                                          "assume",
                                          "automatic",
                                          "before",
                                          "begin",
                                          "bind",
                                          "bins",
                                          "binsof",
                                          "bit",
                                          "break",
                                          "buf",
                                          "bufif0",
                                          "bufif1",
                                          "byte",
                                          "case",
                                          "casex",
                                          "casez",
                                          "cell",
                                          "chandle",
                                          "class",
                                          "clocking",
                                          "cmos",
                                          "config",
                                          "const",
                                          "constraint",
                                          "context",
                                          "continue",
                                          "cover",
                                          "covergroup",
                                          "coverpoint",
                                          "cross",
                                          "deassign",
                                          "default",
                                          "defparam",
                                          "design",
                                          "disable",
                                          "dist",
                                          "do",
                                          "edge",
                                          "else",
                                          "end",
                                          "endcase",
                                          "endclass",
                                          "endclocking",
                                          "endconfig",
                                          "endfunction",
                                          "endgenerate",
                                          "endgroup",
                                          "endinterface",
                                          "endmodule",
                                          "endpackage",
                                          "endprimitive",
                                          "endprogram",
                                          "endproperty",
                                          "endsequence",
                                          "endspecify",
                                          "endtable",
                                          "endtask",
                                          "enum",
                                          "event",
                                          "expect",
                                          "export",
                                          "extends",
                                          "extern",
                                          "final",
                                          "first_match",
                                          "for",
                                          "force",
                                          "foreach",
                                          "forever",
                                          "fork",
                                          "forkjoin",
                                          "function",
                                          "generate",
                                          "genvar",
                                          "highz0",
                                          "highz1",
                                          "if",
                                          "iff",
                                          "ifnone",
                                          "ignore_bins",
                                          "illegal_bins",
                                          "import",
                                          "incdir",
                                          "include",
                                          "initial",
                                          "inout",
                                          "input",
                                          "inside",
                                          "instance",
                                          "int",
                                          "integer",
                                          "interface",
                                          "intersect",
                                          "join",
                                          "join_any",
                                          "join_none",
                                          "large",
                                          "liblist",
                                          "library",
                                          "local",
                                          "localparam",
                                          "logic",
                                          "longint",
                                          "macromodule",
                                          "matches",
                                          "medium",
                                          "modport",
                                          "module",
                                          "nand",
                                          "negedge",
                                          "new",
                                          "nmos",
                                          "nor",
                                          "noshowcancelled",
                                          "not",
                                          "notif0",
                                          "notif1",
                                          "null",
                                          "or",
                                          "output",
                                          "package",
                                          "packed",
                                          "parameter",
                                          "pmos",
                                          "posedge",
                                          "primitive",
                                          "priority",
                                          "program",
                                          "property",
                                          "protected",
                                          "pull0",
                                          "pull1",
                                          "pulldown",
                                          "pullup",
                                          "pulsestyle_ondetect",
                                          "pulsestyle_onevent",
                                          "pure",
                                          "rand",
                                          "randc",
                                          "randcase",
                                          "randsequence",
                                          "rcmos",
                                          "real",
                                          "realtime",
                                          "ref",
                                          "reg",
                                          "release",
                                          "repeat",
                                          "return",
                                          "rnmos",
                                          "rpmos",
                                          "rtran",
                                          "rtranif0",
                                          "rtranif1",
                                          "scalared",
                                          "sequence",
                                          "shortint",
                                          "shortreal",
                                          "showcancelled",
                                          "signed",
                                          "small",
                                          "solve",
                                          "specify",
                                          "specparam",
                                          "static",
                                          "string",
                                          "strong0",
                                          "strong1",
                                          "struct",
                                          "super",
                                          "supply0",
                                          "supply1",
                                          "table",
                                          "tagged",
                                          "task",
                                          "this",
                                          "throughout",
                                          "time",
                                          "timeprecision",
                                          "timeunit",
                                          "tran",
                                          "tranif0",
                                          "tranif1",
                                          "tri",
                                          "tri0",
                                          "tri1",
                                          "triand",
                                          "trior",
                                          "trireg",
                                          "type",
                                          "typedef",
                                          "union",
                                          "unique",
                                          "unsigned",
                                          "use",
                                          "uwire",
                                          "var",
                                          "vectored",
                                          "virtual",
                                          "void",
                                          "wait",
                                          "wait_order",
                                          "wand",
                                          "weak0",
                                          "weak1",
                                          "while",
                                          "wildcard",
                                          "wire",
                                          "with",
                                          "within",
                                          "wor",
                                          "xnor",
                                          "xor"};

// The comparison is exact, as Verilog distinguishes case: "case" is a keyword, "Case" is not.
bool IsKeyword(std::string_view name) {
  return std::find(std::begin(kKeywords), std::end(kKeywords), name) != std::end(kKeywords);
}

}  // namespace

// The result is never empty, never starts with a digit and is no keyword: "3bit" becomes
// "fsm_3bit" and "case" becomes "fsm_case". With the prefix it can reach 64 characters.
std::string ModuleIdentifier(std::string_view text) {
  std::string name = IdentifierChars(text);
  // all_of is also true for an empty string, so this line both replaces names without a letter or
  // digit, such as "---", and guarantees that name[0] exists on the next line.
  if (std::all_of(name.begin(), name.end(), [](char ch) { return ch == '_'; })) return "ormelo_fsm";
  if ((name[0] >= '0' && name[0] <= '9') || IsKeyword(name)) name = "fsm_" + name;
  return name;
}

// Returns one identifier per name in the same order, so ids[i] belongs to names[i]. An earlier
// name keeps its short form and a later one that clashes is lengthened; reordering the names can
// therefore change the identifiers.
std::vector<std::string> StateIdentifiers(const std::vector<std::string>& names) {
  std::vector<std::string> ids;
  for (size_t i = 0; i < names.size(); ++i) {
    // The prefix settles digits and keywords at once: a state "0" becomes "S_0", and no keyword in
    // the table starts with "S_".
    std::string id = "S_" + IdentifierChars(names[i]);
    // "a-b" and "a_b" both reduce to "S_a_b"; the second, at index 1, becomes "S_a_b_B". If a
    // third state is named "a_b_B", it meets that one and becomes "S_a_b_B_C". Each round makes id
    // longer, so the loop must end.
    while (std::find(ids.begin(), ids.end(), id) != ids.end()) {
      id += '_';
      // The suffix is a capital letter only while i is below 26; a longer list of names would need
      // another scheme.
      id += static_cast<char>('A' + i);
    }
    ids.push_back(std::move(id));
  }
  return ids;
}

// A KISS2 reader splits on blanks and stops at '#'; '*' and '-' mean no state.
std::string Kiss2Name(std::string_view name) {
  // These would be read as a missing field or as no state at all, so they get a letter in front:
  // an empty name becomes "s", while "*" and "-" become "s_".
  if (name.empty() || name == "*" || name == "-") return Cat({"s", IdentifierChars(name)});
  std::string out;
  // Values up to 0x20 are the blank and the control characters, 0x7F is DEL. Bytes from 0x80 up
  // pass unchanged, so UTF-8 names survive; with a signed char they would be negative and be
  // replaced as well. There is no length cut here.
  for (unsigned char ch : name)
    out += (ch <= 0x20 || ch == 0x7F || ch == '#') ? '_' : static_cast<char>(ch);
  return out;
}

// "runs/ctrl.v2.kiss2" loses its folder and last extension, leaving "ctrl.v2", which
// ModuleIdentifier turns into "ctrl_v2".
std::string ModuleNameFromPath(std::string_view path) {
  if (path.empty() || path == "-") return "ormelo_fsm";
  // Folders go first, or the dot in "v1.2/fsm" would be taken for the start of an extension. Both
  // kinds of slash count on every platform. A path that ends in a slash leaves nothing, and
  // ModuleIdentifier then supplies the default name.
  if (const size_t slash = path.find_last_of("/\\"); slash != std::string_view::npos) {
    path.remove_prefix(slash + 1);
  }
  // A dot in first place is part of the name and not an extension, so ".kiss2" is kept whole and
  // ends up as "_kiss2".
  if (const size_t dot = path.rfind('.'); dot != std::string_view::npos && dot > 0)
    path = path.substr(0, dot);
  return ModuleIdentifier(path);
}

// The result holds the inputs first and then the outputs, so output k sits at index inputs + k.
// Callers depend on that order to tell the two apart.
std::vector<std::string> PortNames(const std::vector<std::string>& inputNames, int32_t inputs,
                                   const std::vector<std::string>& outputNames, int32_t outputs,
                                   int32_t bits) {
  // Names that ports from the file must not take. With bits 1 the loop adds x1, D1, T1, J1, K1 and
  // x1_next. The flip-flop kind is not known here, so the nets of every kind are reserved and a
  // port keeps its name whichever kind is written.
  std::vector<std::string> own = {"clk", "rst", "state"};
  for (int32_t v = 1; v <= bits; ++v) {
    const std::string n = std::to_string(v);
    for (const char* prefix : {"x", "D", "T", "J", "K"}) own.push_back(Cat({prefix, n}));
    own.push_back(Cat({"x", n, "_next"}));
  }
  std::vector<std::string> ports;
  // Looks at ports as it stands at the moment of the call, so each given name is compared with
  // those already added. Inputs are added first and so win over an output of the same name.
  auto taken = [&](const std::string& name) {
    return IsKeyword(name) || std::find(own.begin(), own.end(), name) != own.end() ||
           std::find(ports.begin(), ports.end(), name) != ports.end();
  };
  auto add = [&](const std::vector<std::string>& names, int32_t i, std::string fallback) {
    if (static_cast<size_t>(i) >= names.size()) {
      ports.push_back(std::move(fallback));
      return;
    }
    std::string id = IdentifierChars(names[static_cast<size_t>(i)]);
    // A name of underscores alone is legal but says nothing, as when "+" is reduced to "_"; it is
    // treated like an empty one and gets the prefix.
    const bool plain = !id.empty() && !(id[0] >= '0' && id[0] <= '9') &&
                       !std::all_of(id.begin(), id.end(), [](char ch) { return ch == '_'; });
    if (!plain || taken(id)) {
      // The prefix cures an empty name, a leading digit and a keyword in one go; the loop is left
      // with clashes. Outputs "a+", "a-" and "a*" all reduce to "a_" and become "a_", "p_a_" and
      // "p_a__". Each turn adds a character, so a free name is reached.
      id = Cat({"p_", id});
      while (taken(id)) id += '_';
    }
    ports.push_back(std::move(id));
  };
  // Without a name from the file, a single input is plain "u", while two are "u1" and "u2".
  for (int32_t i = 0; i < inputs; ++i)
    add(inputNames, i, inputs == 1 ? "u" : Cat({"u", std::to_string(i + 1)}));
  // Outputs are numbered even when there is just one, so a lone unnamed output is "z1".
  for (int32_t k = 0; k < outputs; ++k) add(outputNames, k, Cat({"z", std::to_string(k + 1)}));
  return ports;
}

}  // namespace ormelo

#pragma once

// Names from the input reduced to what each output format can hold, so that
// they cannot change the text around them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ormelo {

// Letters, digits and '_' only, cut to 60 characters.
std::string IdentifierChars(std::string_view text);

// A legal Verilog-2005 identifier (and BLIF model name), not a keyword;
// "ormelo_fsm" when nothing of the text is left.
std::string ModuleIdentifier(std::string_view text);

// ModuleIdentifier of the file name without folders and extension;
// "ormelo_fsm" for no path or "-".
std::string ModuleNameFromPath(std::string_view path);

// One localparam name per state, all different: S_ keeps them clear of
// keywords and of the module's own nets.
std::vector<std::string> StateIdentifiers(const std::vector<std::string>& names);

// The port names BLIF and Verilog use: one per input, then one per output,
// from the machine's inputNames and outputNames (.ilb and .ob), else u (or
// u1..uk) and z1..zm. Names from the file keep only letters, digits and
// '_'; one that is then empty, starts with a digit, is a keyword, or meets
// a net of the writers' own (clk, rst, state, x1, D1, ...) or an earlier
// port gets "p_" in front and '_' after until it is free.
std::vector<std::string> PortNames(const std::vector<std::string>& inputNames, int32_t inputs,
                                   const std::vector<std::string>& outputNames, int32_t outputs,
                                   int32_t bits);

// A state name a KISS2 reader reads back as the same one state.
std::string Kiss2Name(std::string_view name);

}  // namespace ormelo

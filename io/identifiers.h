#pragma once

// Names from the input reduced to what each output format can hold, so that
// they cannot change the text around them.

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

// A state name a KISS2 reader reads back as the same one state.
std::string Kiss2Name(std::string_view name);

}  // namespace ormelo

#pragma once

#include <string>
#include <string_view>

#include "model/machine.h"
#include "optimum/encoding_search.h"

namespace ormelo {

// The machine as a Graphviz digraph: a state a node with its name and
// code, the reset state (else the first) marked by an arrow from nowhere,
// one edge per pair of states labelled with its lines "INPUT/OUTPUTS". A
// line without a next state is left out. Throws std::logic_error for codes
// that do not fit the machine.
std::string ExportDot(const Machine& machine, const EncodingResult& result,
                      std::string_view graphName);

}  // namespace ormelo

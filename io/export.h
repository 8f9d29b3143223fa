#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "optimum/optimum.h"
#include "search/search_state.h"

namespace ormelo {

// An encoded machine, ready to be written out.
struct EncodedMachine {
  Machine machine;
  std::vector<std::string> stateNames;  // index state - 1
  int32_t resetState = 0;               // 0: none (rst then loads state 1's code)
  FlipFlopKind kind = FlipFlopKind::D;
  std::array<uint8_t, kMaxMachineStates> codes{};  // x1x2x3 as a number
  std::vector<std::string> equations;              // "D1 = ..", "T1 = ..", or J1, K1, ..
  std::vector<std::string> outputs;                // "Z1 = ..", one per output
  std::vector<std::string> inputNames;             // from .ilb; empty: u
  std::vector<std::string> outputNames;            // from .ob; empty: z1..zm
};

// The port names BLIF and Verilog use: the input, then one per output.
// Names from the file keep only letters, digits and '_'; one that is then
// empty, starts with a digit, is a keyword, or meets a net of the writers'
// own (clk, rst, state, x1, D1, ...) or an earlier port gets "p_" in front
// and '_' after until it is free.
std::vector<std::string> PortNames(const EncodedMachine& encoded);

// stateNames may be empty: the states are then called A, B, C, ...
EncodedMachine EncodeOptimum(const Machine& machine, std::vector<std::string> stateNames,
                             int32_t resetState, const Optimum& optimum);

// Catalogue solution `index` (0-based) of a finished search: its codes and
// D equations; outputs, which the catalogue does not cover, are minimised
// exactly under its codes.
EncodedMachine EncodeSolution(const Machine& machine, std::vector<std::string> stateNames,
                              int32_t resetState, const SearchState& ws, int32_t index);

enum class ExportFormat { Kiss2, Blif, Verilog };

// Names from the input (module and state names) are reduced to identifiers
// before they are written, so they cannot change the text around them.
// Throws std::invalid_argument for an equation text that is not a sum of
// products in u, x1, x2, x3.
std::string ExportKiss2(const EncodedMachine& encoded);
std::string ExportBlif(const EncodedMachine& encoded, std::string_view modelName);
std::string ExportVerilog(const EncodedMachine& encoded, std::string_view moduleName);
std::string Export(ExportFormat format, const EncodedMachine& encoded, std::string_view name);

// Writes the whole content or leaves path as it was: a temporary file in
// the same folder, given the old file's permission bits, is renamed over
// it. A file the user may not write is refused; a device, a pipe, or a
// file in a folder that takes no new files is written in place. Through a
// link the file it names is written, created if the link dangles. Throws
// std::runtime_error with a one-line message.
void WriteWholeFile(const std::string& path, std::string_view content);

// A legal Verilog-2005 identifier after the file name without folders and
// extension, not a keyword; "ormelo_fsm" for no path or "-".
std::string ModuleNameFromPath(std::string_view path);

}  // namespace ormelo

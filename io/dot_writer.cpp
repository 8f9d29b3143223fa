/*
 * Writes an encoded machine as Graphviz text: nodes first, then the arrow into the start state,
 * then the edges. Transitions are grouped by their pair of states before any edge is written, so
 * parallel lines share one arrow with a stacked label. Every name and label passes through one
 * quoting helper, which keeps quotes and backslashes in a name from ending the string early.
 */
#include "io/dot_writer.h"

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "io/equation_text.h"
#include "logic/cube.h"

namespace ormelo {
namespace {

// A double-quoted ID, as Graphviz reads one; a line end becomes \\n.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

std::string ExportDot(const Machine& m, const EncodingResult& e, std::string_view graphName) {
  if (!IsValidEncoding(m, e.encoding)) throw std::logic_error("the codes do not fit the machine");
  std::string out = "digraph " + Quoted(graphName) + " {\n  rankdir=LR;\n  node [shape=circle];\n";
  // A missing or out-of-range reset state falls back to state 0.
  const int32_t start = m.resetState >= 0 && m.resetState < m.StateCount() ? m.resetState : 0;
  out += "  reset [shape=point, label=\"\"];\n";
  for (int32_t s = 0; s < m.StateCount(); ++s) {
    const std::string& name = m.stateNames[static_cast<size_t>(s)];
    out +=
        "  " + Quoted(name) + " [label=" +
        Quoted(name + "\n" + CodeBits(e.encoding.codes[static_cast<size_t>(s)], e.encoding.bits)) +
        "];\n";
  }
  out += "  reset -> " + Quoted(m.stateNames[static_cast<size_t>(start)]) + ";\n";
  // The map gathers labels per pair, while order remembers when each pair first appeared, so edges
  // come out in the machine's line order and not sorted by index.
  std::map<std::pair<int32_t, int32_t>, std::vector<std::string>> edges;
  std::vector<std::pair<int32_t, int32_t>> order;
  for (const Transition& t : m.transitions) {
    if (t.to == kNoState) continue;
    std::string label = CubeString(Cube{t.input.value, t.input.care}, m.inputCount);
    if (m.outputCount > 0) {
      label += '/';
      // Output 0 is written first: with two outputs, the first 1 and the second open, this adds
      // "1-".
      for (int32_t k = 0; k < m.outputCount; ++k)
        label += !((t.outputCare >> k) & 1) ? '-' : ((t.outputValue >> k) & 1) ? '1' : '0';
    }
    auto [it, added] = edges.try_emplace({t.from, t.to});
    if (added) order.push_back({t.from, t.to});
    it->second.push_back(label);
  }
  for (const auto& edge : order) {
    std::string label;
    for (const std::string& line : edges[edge]) label += (label.empty() ? "" : "\n") + line;
    out += "  " + Quoted(m.stateNames[static_cast<size_t>(edge.first)]) + " -> " +
           Quoted(m.stateNames[static_cast<size_t>(edge.second)]) + " [label=" + Quoted(label) +
           "];\n";
  }
  return out + "}\n";
}

}  // namespace ormelo

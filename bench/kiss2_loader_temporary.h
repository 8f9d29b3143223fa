#pragma once

// TEMPORARY: a small KISS2 reader for the suite benchmark until the reader
// in io/ takes several inputs. No error reporting beyond an exception:
// the suite files are well formed. "*" as a current state stands for every
// state, as a next state for none.

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/machine.h"

namespace bench_kiss2 {

struct Loaded {
  ormelo::Machine machine;
  std::string reset;  // the .r state, if any; the benchmark does not impose it
};

inline Loaded Load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  Loaded out;
  ormelo::Machine& m = out.machine;
  struct Line {
    std::string input, from, to, output;
  };
  std::vector<Line> lines;
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream words(text);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    if (first == ".i") {
      words >> m.inputCount;
    } else if (first == ".o") {
      words >> m.outputCount;
    } else if (first == ".r") {
      words >> out.reset;
    } else if (first == ".e" || first == ".end") {
      break;
    } else if (first[0] == '.') {
      continue;
    } else {
      Line l;
      l.input = first;
      words >> l.from >> l.to;
      if (m.outputCount > 0) words >> l.output;
      lines.push_back(l);
    }
  }
  auto state = [&](const std::string& name) {
    const int32_t s = m.FindState(name);
    if (s != ormelo::kNoState) return s;
    m.stateNames.push_back(name);
    return m.StateCount() - 1;
  };
  for (const Line& l : lines) {
    if (l.from != "*") state(l.from);
    if (l.to != "*") state(l.to);
  }
  for (const Line& l : lines) {
    ormelo::Transition t;
    for (size_t i = 0; i < l.input.size(); ++i) {
      const uint32_t bit = 1u << (l.input.size() - 1 - i);
      if (l.input[i] == '-') continue;
      t.input.care |= bit;
      if (l.input[i] == '1') t.input.value |= bit;
    }
    t.to = l.to == "*" ? ormelo::kNoState : m.FindState(l.to);
    for (size_t k = 0; k < l.output.size(); ++k) {
      if (l.output[k] == '-') continue;
      t.outputCare |= uint64_t{1} << k;
      if (l.output[k] == '1') t.outputValue |= uint64_t{1} << k;
    }
    if (l.from == "*") {
      for (int32_t s = 0; s < m.StateCount(); ++s) {
        t.from = s;
        m.transitions.push_back(t);
      }
    } else {
      t.from = m.FindState(l.from);
      m.transitions.push_back(t);
    }
  }
  return out;
}

// Codes of "STATE BITS" lines, or an empty encoding if a state is missing.
inline ormelo::Encoding LoadCodes(const std::string& path, const ormelo::Machine& m) {
  std::ifstream in(path);
  ormelo::Encoding e;
  if (!in) return e;
  std::map<std::string, std::string> byName;
  std::string name, bits;
  while (in >> name >> bits) byName[name] = bits;
  for (const std::string& s : m.stateNames) {
    const auto it = byName.find(s);
    if (it == byName.end()) return {};
    e.bits = static_cast<int32_t>(it->second.size());
    e.codes.push_back(static_cast<uint32_t>(std::stoul(it->second, nullptr, 2)));
  }
  return e;
}

}  // namespace bench_kiss2

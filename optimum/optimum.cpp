// The exact optimum without trying every assignment on its own. Renaming
// the code bits permutes the equations and their variables, so it never
// changes the cost; complementing bit j only swaps Dj for its complement
// (with xj flipped), and changes no T, JK or output cost at all. So each
// class of up to 48 assignments (6 bit orders times 8 complement masks) is
// costed once, from one member and, for D, the complements of its three
// functions; only the members that reach the class's least cost are
// compared for the smallest code list.
#include "optimum/optimum.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "logic/cover.h"
#include "logic/minimize.h"

namespace ormelo {

Machine MachineFromTable(const int32_t table[2][10], int32_t nstates) {
  Machine m;
  m.nstates = nstates;
  for (int u = 0; u < 2; ++u)
    for (int s = 1; s <= kMaxMachineStates; ++s) m.next[u][s - 1] = table[u][s];
  return m;
}

namespace {

using Codes = std::array<uint8_t, kMaxMachineStates>;

// kBitOrders[k][c]: code c with its three bits rearranged by the k-th order.
struct BitOrders {
  uint8_t code[6][8];
};

constexpr BitOrders MakeBitOrders() {
  constexpr int kTo[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  BitOrders out{};
  for (int k = 0; k < 6; ++k)
    for (int c = 0; c < 8; ++c) {
      int moved = 0;
      for (int b = 0; b < 3; ++b) moved |= ((c >> b) & 1) << kTo[k][b];
      out.code[k][c] = static_cast<uint8_t>(moved);
    }
  return out;
}

constexpr BitOrders kBitOrders = MakeBitOrders();

// A code list as one number, state A in the highest bits, so that comparing
// numbers compares lists.
uint32_t PackCodes(const Codes& codes, int n) {
  uint32_t packed = 0;
  for (int s = 0; s < n; ++s) packed = packed << 3 | codes[s];
  return packed;
}

Codes UnpackCodes(uint32_t packed, int n) {
  Codes codes{};
  for (int s = n - 1; s >= 0; --s) {
    codes[s] = static_cast<uint8_t>(packed & 7u);
    packed >>= 3;
  }
  return codes;
}

// One member of every class: the one with the smallest code list, which
// gives A the code 000 (any member XOR A's code is in the class); and per
// complement mask, the smallest code list among the members with that mask.
struct Representative {
  Codes codes;
  std::array<uint32_t, 8> smallest;
};

std::vector<Representative> BuildRepresentatives(int n) {
  std::vector<Representative> out;
  Codes codes{};
  uint8_t used = 1;  // code 000 goes to A
  auto place = [&](auto& self, int s) -> void {
    if (s == n) {
      const uint32_t packed = PackCodes(codes, n);
      for (int k = 1; k < 6; ++k) {
        Codes moved{};
        for (int i = 0; i < n; ++i) moved[i] = kBitOrders.code[k][codes[i]];
        if (PackCodes(moved, n) < packed) return;
      }
      Representative r{codes, {}};
      for (unsigned mask = 0; mask < 8; ++mask) {
        r.smallest[mask] = UINT32_MAX;
        for (int k = 0; k < 6; ++k) {
          uint32_t moved = 0;
          for (int i = 0; i < n; ++i) moved = moved << 3 | kBitOrders.code[k][codes[i] ^ mask];
          r.smallest[mask] = std::min(r.smallest[mask], moved);
        }
      }
      out.push_back(r);
      return;
    }
    for (uint8_t c = 1; c < 8; ++c) {
      if ((used >> c) & 1u) continue;
      codes[s] = c;
      used = static_cast<uint8_t>(used | 1u << c);
      self(self, s + 1);
      used = static_cast<uint8_t>(used & ~(1u << c));
    }
  };
  place(place, 1);
  return out;
}

const std::vector<Representative>& Representatives(int n) {
  static std::array<std::vector<Representative>, kMaxMachineStates + 1> cache;
  static std::array<std::once_flag, kMaxMachineStates + 1> once;
  std::call_once(once[n], [n] { cache[n] = BuildRepresentatives(n); });
  return cache[n];
}

// Points of the truth tables where x1, x2 or x3 (code bit 2, 1, 0) is 1.
constexpr uint16_t kBitSet[3] = {0xAAAA, 0xCCCC, 0xF0F0};

struct Cell {
  uint8_t state;
  uint8_t u;
  uint8_t next;  // state index
};

// The machine's transitions that matter, and the state-variable functions
// they give under one assignment.
struct Transitions {
  Cell cells[2 * kMaxMachineStates];
  int count = 0;

  explicit Transitions(const Machine& m) {
    for (int s = 0; s < m.nstates; ++s)
      for (int u = 0; u < 2; ++u) {
        const int32_t t = m.next[u][s];
        if (t < 1 || t > m.nstates) continue;
        cells[count++] = Cell{static_cast<uint8_t>(s), static_cast<uint8_t>(u), static_cast<uint8_t>(t - 1)};
      }
  }

  // care: the points with a next state; next[b]: where its code bit b is 1.
  void Functions(const Codes& codes, uint16_t& care, uint16_t next[3]) const {
    // Branch-free: which bits are set is as good as random.
    uint32_t all = 0, n0 = 0, n1 = 0, n2 = 0;
    for (int i = 0; i < count; ++i) {
      const Cell& c = cells[i];
      const unsigned point = 8u * c.u + codes[c.state];
      const unsigned to = codes[c.next];
      all |= 1u << point;
      n0 |= (to & 1u) << point;
      n1 |= ((to >> 1) & 1u) << point;
      n2 |= ((to >> 2) & 1u) << point;
    }
    care = static_cast<uint16_t>(all);
    next[0] = static_cast<uint16_t>(n0);
    next[1] = static_cast<uint16_t>(n1);
    next[2] = static_cast<uint16_t>(n2);
  }
};

// The cells with a cared output, and the output functions they give.
struct OutputCells {
  struct Entry {
    uint8_t state;
    uint8_t u;
    uint16_t care;   // bit k: output k + 1
    uint16_t value;
  };
  Entry cells[2 * kMaxMachineStates];
  int count = 0;

  explicit OutputCells(const Machine& m) {
    const uint16_t all = static_cast<uint16_t>((1u << m.outputCount) - 1);
    for (int s = 0; s < m.nstates; ++s)
      for (int u = 0; u < 2; ++u) {
        const uint16_t care = static_cast<uint16_t>(m.outputCare[u][s] & all);
        if (care == 0) continue;
        cells[count++] = Entry{static_cast<uint8_t>(s), static_cast<uint8_t>(u), care,
                               static_cast<uint16_t>(m.outputValue[u][s] & care)};
      }
  }

  Function4 Output(const Codes& codes, int k) const {
    uint32_t care = 0, on = 0;
    for (int i = 0; i < count; ++i) {
      const Entry& e = cells[i];
      const unsigned point = 8u * e.u + codes[e.state];
      care |= ((e.care >> k) & 1u) << point;
      on |= ((e.value >> k) & 1u) << point;
    }
    return Function4{static_cast<uint16_t>(on), static_cast<uint16_t>(care)};
  }
};

// The equation functions of one flip-flop kind, x1 first.
std::vector<Function4> EquationFunctions(const Transitions& tr, const Codes& codes, FlipFlopKind kind) {
  uint16_t care;
  uint16_t next[3];
  tr.Functions(codes, care, next);
  std::vector<Function4> out;
  for (int b = 2; b >= 0; --b) {
    switch (kind) {
      case FlipFlopKind::D:
        out.push_back({next[b], care});
        break;
      case FlipFlopKind::T:
        out.push_back({static_cast<uint16_t>(next[b] ^ (care & kBitSet[b])), care});
        break;
      case FlipFlopKind::JK:
        out.push_back({next[b], static_cast<uint16_t>(care & ~kBitSet[b])});
        out.push_back({static_cast<uint16_t>(~next[b]), static_cast<uint16_t>(care & kBitSet[b])});
        break;
    }
  }
  return out;
}

const char* EquationName(FlipFlopKind kind, size_t i) {
  static const char* const kD[] = {"D1 = ", "D2 = ", "D3 = "};
  static const char* const kT[] = {"T1 = ", "T2 = ", "T3 = "};
  static const char* const kJK[] = {"J1 = ", "K1 = ", "J2 = ", "K2 = ", "J3 = ", "K3 = "};
  switch (kind) {
    case FlipFlopKind::D:
      return kD[i];
    case FlipFlopKind::T:
      return kT[i];
    case FlipFlopKind::JK:
      break;
  }
  return kJK[i];
}

std::string OutputName(size_t k) {
  std::string name = "Z";
  name += std::to_string(k + 1);
  name += " = ";
  return name;
}

[[noreturn]] void Defect(const std::string& what) { throw std::logic_error("optimum self-check: " + what); }

// Everything the result claims, checked against the machine at every cared
// point from the texts alone.
void SelfCheck(const Machine& m, const OptimumOptions& options, const Optimum& o) {
  const int n = m.nstates;
  uint32_t seen = 0;
  for (int s = 0; s < n; ++s) {
    if (o.codes[s] > 7 || ((seen >> o.codes[s]) & 1u)) Defect("codes repeat");
    seen |= 1u << o.codes[s];
  }
  if (options.resetState != 0 && o.codes[options.resetState - 1] != 0) Defect("reset state is not 000");
  const size_t perVariable = o.kind == FlipFlopKind::JK ? 2 : 1;
  if (o.equations.size() != 3 * perVariable) Defect("equation count");
  SopCost total;
  std::vector<uint16_t> tables;
  auto read = [&](const std::string& text, const std::string& prefix) {
    if (text.compare(0, prefix.size(), prefix) != 0) Defect("equation name: " + text);
    const std::string_view sum = std::string_view(text).substr(prefix.size());
    const auto table = SumOfProductsTruthTable(sum);
    const auto size = SumOfProductsSize(sum);
    if (!table || !size) Defect("unreadable equation: " + text);
    total += *size;
    tables.push_back(*table);
  };
  for (size_t i = 0; i < o.equations.size(); ++i) read(o.equations[i], EquationName(o.kind, i));
  for (int s = 0; s < n; ++s)
    for (int u = 0; u < 2; ++u) {
      const int32_t t = m.next[u][s];
      if (t < 1 || t > n) continue;
      const int point = 8 * u + o.codes[s];
      for (int v = 0; v < 3; ++v) {
        const int bit = 2 - v;
        const bool now = (o.codes[s] >> bit) & 1u;
        const bool want = (o.codes[t - 1] >> bit) & 1u;
        auto at = [&](size_t e) { return ((tables[e] >> point) & 1u) != 0; };
        bool got = false;
        switch (o.kind) {
          case FlipFlopKind::D:
            got = at(v);
            break;
          case FlipFlopKind::T:
            got = at(v) != now;
            break;
          case FlipFlopKind::JK:
            got = now ? !at(2 * v + 1) : at(2 * v);
            break;
        }
        if (got != want) Defect("next state of " + std::to_string(s + 1) + " at u = " + std::to_string(u));
      }
    }
  if (o.outputs.size() != static_cast<size_t>(m.outputCount)) Defect("output count");
  const size_t outputsAt = tables.size();
  for (size_t k = 0; k < o.outputs.size(); ++k) read(o.outputs[k], OutputName(k));
  for (int s = 0; s < n; ++s)
    for (int u = 0; u < 2; ++u)
      for (int k = 0; k < m.outputCount; ++k) {
        if (((m.outputCare[u][s] >> k) & 1u) == 0) continue;
        const bool want = (m.outputValue[u][s] >> k) & 1u;
        const bool got = (tables[outputsAt + k] >> (8 * u + o.codes[s])) & 1u;
        if (got != want) Defect("output " + std::to_string(k + 1) + " of " + std::to_string(s + 1));
      }
  if (total != SopCost{o.literals, o.products}) Defect("literal or product count");
}

}  // namespace

std::optional<Optimum> FindOptimum(const Machine& m, const OptimumOptions& options) {
  const int n = m.nstates;
  if (n < 1 || n > kMaxMachineStates) return std::nullopt;
  if (options.resetState < 0 || options.resetState > n) return std::nullopt;
  if (m.outputCount < 0 || m.outputCount > kMaxOutputs) return std::nullopt;
  const Transitions tr(m);
  const OutputCells outputs(m);
  const FlipFlopKind kind = options.kind;
  const int reset = options.resetState - 1;

  const SopCost kNone{1 << 30, 0};
  SopCost bestCost = kNone;
  uint32_t bestCodes = 0;
  for (const Representative& rep : Representatives(n)) {
    const Codes& r = rep.codes;
    uint16_t care;
    uint16_t next[3];
    tr.Functions(r, care, next);
    // The complement masks that keep the reset state at 000 and reach the
    // class's least cost. T and JK costs do not depend on the mask: Ti keeps
    // its values, and Ji and Ki trade places.
    unsigned masks = reset >= 0 ? 1u << r[reset] : 0xFFu;
    SopCost cost;
    for (int b = 0; b < 3 && cost <= bestCost; ++b) {
      const uint16_t bitSet = static_cast<uint16_t>(care & kBitSet[b]);
      switch (kind) {
        case FlipFlopKind::D: {
          const unsigned plainMasks = masks & (b == 0 ? 0x55u : b == 1 ? 0x33u : 0x0Fu);
          const unsigned flippedMasks = masks & ~plainMasks;
          SopCost plain = kNone;
          SopCost flipped = kNone;
          if (plainMasks != 0) plain = MinimumCost({next[b], care});
          if (flippedMasks != 0) flipped = MinimumCost({static_cast<uint16_t>(care & ~next[b]), care});
          cost += std::min(plain, flipped);
          if (plain < flipped) masks = plainMasks;
          if (flipped < plain) masks = flippedMasks;
          break;
        }
        case FlipFlopKind::T:
          cost += MinimumCost({static_cast<uint16_t>(next[b] ^ bitSet), care});
          break;
        case FlipFlopKind::JK:
          cost += MinimumCost({next[b], static_cast<uint16_t>(care & ~bitSet)});
          cost += MinimumCost({static_cast<uint16_t>(~next[b]), bitSet});
          break;
      }
    }
    // Outputs cost the same in every member of the class.
    for (int k = 0; k < m.outputCount && cost <= bestCost; ++k) cost += MinimumCost(outputs.Output(r, k));
    if (cost > bestCost) continue;
    uint32_t smallest = UINT32_MAX;
    for (unsigned mask = 0; mask < 8; ++mask)
      if ((masks >> mask) & 1u) smallest = std::min(smallest, rep.smallest[mask]);
    if (cost < bestCost || smallest < bestCodes) {
      bestCost = cost;
      bestCodes = smallest;
    }
  }

  Optimum o;
  o.kind = kind;
  o.codes = UnpackCodes(bestCodes, n);
  SopCost total;
  auto write = [&](const Function4& f, const std::string& name) {
    const Cover4 cover = MinimumCover(f, CoverOrder::FewestLiterals);
    total += cover.Cost();
    return name + cover.Text();
  };
  const std::vector<Function4> functions = EquationFunctions(tr, o.codes, kind);
  for (size_t i = 0; i < functions.size(); ++i) o.equations.push_back(write(functions[i], EquationName(kind, i)));
  for (int k = 0; k < m.outputCount; ++k)
    o.outputs.push_back(write(outputs.Output(o.codes, k), OutputName(static_cast<size_t>(k))));
  o.literals = total.literals;
  o.products = total.products;
  if (total != bestCost) Defect("equations cost other than the search found");
  SelfCheck(m, options, o);
  return o;
}

}  // namespace ormelo

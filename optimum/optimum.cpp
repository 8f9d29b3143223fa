// The exact optimum without trying every assignment on its own. Renaming
// the code bits permutes the equations and their variables, so it never
// changes the cost; complementing bit j only swaps Dj for its complement
// (with xj flipped), and changes no T, JK or output cost at all. So each
// class of up to 48 assignments (6 bit orders times 8 complement masks) is
// costed once, from one member and, for D, the complements of its three
// functions; only the members that reach the class's least cost are
// compared for the smallest code list.
//
// Up to 840 classes are costed per machine, so the walk is built for speed:
// the classes' next-state truth tables come out 32 at a time from tables
// made once per state count, each class is costed from the member whose
// unused codes suit the cost tables, and the exact costs are table look-ups
// (logic's PackedCosts), with a loop over the completions of the few
// don't-cares empty cells leave.
#include "optimum/optimum.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "logic/minimize.h"

namespace ormelo {

namespace {

using Codes = std::array<uint8_t, kOptimumMaxStates>;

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

// The code bits of each member of a class, rearranged and complemented.
Codes MemberOf(const Codes& codes, int n, int order, unsigned mask) {
  Codes out{};
  for (int s = 0; s < n; ++s) out[static_cast<size_t>(s)] = kBitOrders.code[order][codes[s] ^ mask];
  return out;
}

// Whether the codes no state uses already sit where the look-up of a
// function with those don't-cares needs no renaming: the highest at 7, the
// next highest at 6, 1 or 0 (one, two or three bits away).
bool UnusedInPlace(const Codes& codes, int n) {
  unsigned unused = 0xFF;
  for (int s = 0; s < n; ++s) unused &= ~(1u << codes[static_cast<size_t>(s)]);
  if (unused == 0) return true;
  if ((unused & 0x80u) == 0) return false;
  const unsigned rest = unused & 0x7Fu;
  if (rest == 0) return true;
  const int second = 31 - std::countl_zero(rest);
  return second == 6 || second == 1 || second == 0;
}

// One member of every class, and per complement mask, the smallest code
// list among the class's members with that mask (relative to this member).
// The member is the one with the smallest code list (which gives A the code
// 000), unless another puts the unused codes where the cost look-up wants
// them: every member costs the same.
struct Representative {
  Codes codes;
  std::array<uint32_t, 8> smallest;
};

// pinned: a state to give code 7 in every member chosen (eight states),
// or 0, 1 or 6 (seven), so that an empty cell of it is a don't-care in one
// of few places for every class; kNoState for none.
std::vector<Representative> BuildRepresentatives(int n, int32_t pinned) {
  std::vector<Representative> out;
  Codes codes{};
  uint8_t used = 1;  // code 000 goes to A
  auto place = [&](auto& self, int s) -> void {
    if (s == n) {
      const uint32_t packed = PackCodes(codes, n);
      for (int k = 1; k < 6; ++k)
        if (PackCodes(MemberOf(codes, n, k, 0), n) < packed) return;
      Representative r{codes, {}};
      if (pinned != kNoState && n == kOptimumMaxStates) {
        const unsigned mask = codes[static_cast<size_t>(pinned)] ^ 7u;
        for (int i = 0; i < n; ++i)
          r.codes[static_cast<size_t>(i)] = static_cast<uint8_t>(codes[i] ^ mask);
      }
      for (int k = 0; k < 6 && !UnusedInPlace(r.codes, n); ++k)
        for (unsigned mask = 0; mask < 8; ++mask) {
          const Codes member = MemberOf(codes, n, k, mask);
          if (UnusedInPlace(member, n)) {
            r.codes = member;
            break;
          }
        }
      if (pinned != kNoState && n == kOptimumMaxStates - 1) {
        // Code 7 stays unused; a bit order takes the state to 0, 1 or 6,
        // by how many ones its code has.
        const unsigned code = r.codes[static_cast<size_t>(pinned)];
        const unsigned ones = (code & 1u) + (code >> 1 & 1u) + (code >> 2 & 1u);
        const unsigned target = ones == 0 ? 0u : ones == 1 ? 1u : 6u;
        for (int k = 0; k < 6; ++k)
          if (kBitOrders.code[k][code] == target) {
            r.codes = MemberOf(r.codes, n, k, 0);
            break;
          }
      }
      for (unsigned mask = 0; mask < 8; ++mask) {
        r.smallest[mask] = UINT32_MAX;
        for (int k = 0; k < 6; ++k)
          r.smallest[mask] =
              std::min(r.smallest[mask], PackCodes(MemberOf(r.codes, n, k, mask), n));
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

// Classes are costed kChunk at a time, their next-state functions built
// together, four classes to a 64-bit word: and and or keep the 16-bit lanes
// apart.
constexpr size_t kChunk = 32;
constexpr size_t kLanes = 4;
constexpr size_t kWords = kChunk / kLanes;

uint16_t Lane(const uint64_t* words, size_t i) {
  return static_cast<uint16_t>(words[i / kLanes] >> (16 * (i % kLanes)));
}

// Every class of one state count, laid out for that: per half of u and
// state, per class, the point of its code in a truth table; per code bit
// and state, per class, 0xFFFF where that bit of its code is 1.
struct ClassTable {
  std::vector<Representative> reps;
  size_t stride = 0;            // words per row: the classes, padded to whole chunks
  std::vector<uint64_t> place;  // [u][state][class]
  std::vector<uint64_t> bit;    // [code bit][state][class]

  const uint64_t* Place(unsigned u, int s) const {
    return place.data() + (u * kOptimumMaxStates + static_cast<size_t>(s)) * stride;
  }
  const uint64_t* Bit(int b, int s) const {
    return bit.data() + static_cast<size_t>(b * kOptimumMaxStates + s) * stride;
  }
};

ClassTable BuildClassTable(int n, int32_t pinned) {
  ClassTable t;
  t.reps = BuildRepresentatives(n, pinned);
  t.stride = (t.reps.size() + kChunk - 1) / kChunk * kWords;
  t.place.assign(2 * static_cast<size_t>(kOptimumMaxStates) * t.stride, 0);
  t.bit.assign(3 * static_cast<size_t>(kOptimumMaxStates) * t.stride, 0);
  for (size_t i = 0; i < t.reps.size(); ++i) {
    const size_t word = i / kLanes;
    const auto shift = static_cast<int>(16 * (i % kLanes));
    for (int s = 0; s < n; ++s) {
      const unsigned code = t.reps[i].codes[static_cast<size_t>(s)];
      for (unsigned u = 0; u < 2; ++u)
        t.place[(u * kOptimumMaxStates + static_cast<size_t>(s)) * t.stride + word] |=
            uint64_t{1} << (8 * u + code) << shift;
      for (int b = 0; b < 3; ++b)
        if ((code >> b) & 1u)
          t.bit[static_cast<size_t>(b * kOptimumMaxStates + s) * t.stride + word] |=
              uint64_t{0xFFFF} << shift;
    }
  }
  return t;
}

const ClassTable& Classes(int n, int32_t pinned) {
  constexpr size_t kPins = kOptimumMaxStates + 1;  // kNoState, then each state
  static std::array<ClassTable, (kOptimumMaxStates + 1) * kPins> cache;
  static std::array<std::once_flag, (kOptimumMaxStates + 1) * kPins> once;
  const size_t at = static_cast<size_t>(n) * kPins + static_cast<size_t>(pinned + 1);
  std::call_once(once[at], [&] { cache[at] = BuildClassTable(n, pinned); });
  return cache[at];
}

// Points of the truth tables where x1, x2 or x3 (code bit 2, 1, 0) is 1.
constexpr uint16_t kBitSet[3] = {0xAAAA, 0xCCCC, 0xF0F0};

// The complement masks that leave code bit 0, 1 or 2 as it is.
constexpr unsigned kPlainMasks[3] = {0x55u, 0x33u, 0x0Fu};

struct Cell {
  uint8_t state;
  uint8_t u;
  uint8_t next;  // state index
};

// The machine's transitions that matter, and the state-variable functions
// they give under one assignment.
struct Transitions {
  Cell cells[2 * kOptimumMaxStates];
  int count = 0;
  int32_t firstEmpty = kNoState;  // the first state with an empty cell

  explicit Transitions(const Machine& m) {
    for (int32_t s = 0; s < m.StateCount(); ++s)
      for (uint32_t u = 0; u < 2; ++u) {
        const int32_t t = ResponseAt(m, s, u).to;
        if (t == kNoState) {
          if (firstEmpty == kNoState) firstEmpty = s;
          continue;
        }
        cells[count++] =
            Cell{static_cast<uint8_t>(s), static_cast<uint8_t>(u), static_cast<uint8_t>(t)};
      }
  }

  // care: the points with a next state; next[b]: where its code bit b is 1.
  void Functions(const Codes& codes, uint16_t& care, uint16_t next[3]) const {
    // Branch-free: which bits are set is as good as random.
    uint32_t all = 0, n0 = 0, n1 = 0, n2 = 0;
    for (int i = 0; i < count; ++i) {
      const Cell& c = cells[i];
      const auto point = static_cast<unsigned>(FunctionPoint(c.u, codes[c.state], 3));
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
    uint16_t care;  // bit k: output k + 1
    uint16_t value;
  };
  Entry cells[2 * kOptimumMaxStates];
  int count = 0;

  explicit OutputCells(const Machine& m) {
    for (int32_t s = 0; s < m.StateCount(); ++s)
      for (uint32_t u = 0; u < 2; ++u) {
        const Response r = ResponseAt(m, s, u);
        const auto care = static_cast<uint16_t>(r.outputCare);
        if (care == 0) continue;
        cells[count++] = Entry{static_cast<uint8_t>(s), static_cast<uint8_t>(u), care,
                               static_cast<uint16_t>(r.outputValue & care)};
      }
  }

  Function4 Output(const Codes& codes, int k) const {
    uint32_t care = 0, on = 0;
    for (int i = 0; i < count; ++i) {
      const Entry& e = cells[i];
      const auto point = static_cast<unsigned>(FunctionPoint(e.u, codes[e.state], 3));
      care |= ((e.care >> k) & 1u) << point;
      on |= ((e.value >> k) & 1u) << point;
    }
    return Function4{static_cast<uint16_t>(on), static_cast<uint16_t>(care)};
  }
};

// The equation functions of one flip-flop kind, x1 first.
std::vector<Function4> EquationFunctions(const Transitions& tr, const Codes& codes,
                                         FlipFlopKind kind) {
  uint16_t care;
  uint16_t next[3];
  tr.Functions(codes, care, next);
  std::vector<Function4> out;
  for (int b = 2; b >= 0; --b) {
    switch (kind) {
      case FlipFlopKind::D: out.push_back({next[b], care}); break;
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

// The next-state functions of a chunk of classes: per class, the points
// with a next state and, per code bit, where it is 1.
struct ChunkFunctions {
  uint64_t care[kWords] = {};
  uint64_t on[3][kWords] = {};
};

ChunkFunctions ChunkOf(const ClassTable& classes, const Transitions& tr, size_t word) {
  ChunkFunctions f;
  for (int c = 0; c < tr.count; ++c) {
    const Cell& cell = tr.cells[c];
    const uint64_t* place = classes.Place(cell.u, cell.state) + word;
    const uint64_t* bit0 = classes.Bit(0, cell.next) + word;
    const uint64_t* bit1 = classes.Bit(1, cell.next) + word;
    const uint64_t* bit2 = classes.Bit(2, cell.next) + word;
    for (size_t w = 0; w < kWords; ++w) {
      f.care[w] |= place[w];
      f.on[0][w] |= place[w] & bit0[w];
      f.on[1][w] |= place[w] & bit1[w];
      f.on[2][w] |= place[w] & bit2[w];
    }
  }
  return f;
}

// Costs every class and keeps the cheapest, then the smallest code list.
struct ClassWalk {
  const ClassTable& classes;
  const Transitions& tr;
  const OutputCells& outputs;
  int outputCount;
  int32_t reset;
  PackedCosts costOf;
  static constexpr size_t kCareSlots = 64;
  std::array<uint16_t, kCareSlots> cachedCare = FilledCare();
  std::array<PackedCosts::SameCare, kCareSlots> sameCare{};
  size_t lastSlot = 0;

  // No slot holds the full care set, which never goes through them.
  static std::array<uint16_t, kCareSlots> FilledCare() {
    std::array<uint16_t, kCareSlots> a;
    a.fill(0xFFFF);
    return a;
  }

  static constexpr uint32_t kNone = 0x7FFFFFFF;
  uint32_t bestCost = kNone;
  uint32_t bestCodes = 0;

  void Run(FlipFlopKind kind) {
    switch (kind) {
      case FlipFlopKind::D: RunFor<FlipFlopKind::D>(); break;
      case FlipFlopKind::T: RunFor<FlipFlopKind::T>(); break;
      case FlipFlopKind::JK: RunFor<FlipFlopKind::JK>(); break;
    }
  }

  template <FlipFlopKind kKind>
  void RunFor() {
    if (reset >= 0)
      Run<kKind, true>();
    else
      Run<kKind, false>();
  }

  template <FlipFlopKind kKind, bool kReset>
  void Run() {
    const size_t count = classes.reps.size();
    for (size_t start = 0; start < count; start += kChunk) {
      const ChunkFunctions f = ChunkOf(classes, tr, start / kLanes);
      const size_t end = std::min(count, start + kChunk);
      for (size_t i = start; i < end; ++i) {
        const size_t j = i - start;
        Consider<kKind, kReset>(classes.reps[i], Lane(f.care, j), Lane(f.on[0], j),
                                Lane(f.on[1], j), Lane(f.on[2], j));
      }
    }
  }

  // A class's cost. masks: the complement masks that keep the reset state at
  // 000 and reach that cost. T and JK costs do not depend on the mask: Ti
  // keeps its values, and Ji and Ki trade places.
  template <FlipFlopKind kKind, bool kReset>
  void Consider(const Representative& rep, uint16_t care, uint16_t on0, uint16_t on1,
                uint16_t on2) {
    const uint16_t next[3] = {on0, on1, on2};
    if (care == 0xFFFF)
      Consider<kKind, kReset>(rep, next, costOf.WithEveryPoint());
    else {
      // Care sets repeat from class to class: the unused codes sit in the
      // same place in each, and an empty cell's point has few places.
      if (care != cachedCare[lastSlot]) lastSlot = (care * 0x9E37u >> 7) % kCareSlots;
      const size_t slot = lastSlot;
      if (cachedCare[slot] != care) {
        cachedCare[slot] = care;
        sameCare[slot] = costOf.WithCare(care);
      }
      Consider<kKind, kReset>(rep, next, sameCare[slot]);
    }
  }

  // costs: the cost of a function on the class's care set, by its on-set.
  template <FlipFlopKind kKind, bool kReset, typename Costs>
  void Consider(const Representative& rep, const uint16_t next[3], const Costs& costs) {
    const unsigned resetCode = kReset ? rep.codes[static_cast<size_t>(reset)] : 0;
    unsigned masks = kReset ? 1u << resetCode : 0xFFu;
    uint32_t cost = 0;
    if constexpr (kKind == FlipFlopKind::D) {
      if constexpr (kReset) {
        // The one mask complements bit b where the reset state's code has it.
        uint16_t chosen[3];
        for (int b = 0; b < 3; ++b)
          chosen[b] = (resetCode >> b) & 1u ? static_cast<uint16_t>(~next[b]) : next[b];
        cost = costs.Sum(chosen);
      } else {
        // Which way is cheaper matters only to a class that wins (below).
        cost = costs.SumEitherWay(next);
      }
    } else if constexpr (kKind == FlipFlopKind::T) {
      uint16_t toggles[3];
      for (int b = 0; b < 3; ++b) toggles[b] = static_cast<uint16_t>(next[b] ^ kBitSet[b]);
      cost = costs.Sum(toggles);
    } else {
      for (int b = 0; b < 3; ++b) {
        // Ji cares only where xi is 0, Ki only where it is 1.
        cost += costs.OneHalf(next[b], b, false);
        cost += costs.OneHalf(static_cast<uint16_t>(~next[b]), b, true);
        if (cost > bestCost) return;
      }
    }
    if (cost > bestCost) return;
    // Outputs cost the same in every member of the class.
    for (int k = 0; k < outputCount; ++k) {
      cost += costOf(outputs.Output(rep.codes, k));
      if (cost > bestCost) return;
    }
    if constexpr (kKind == FlipFlopKind::D && !kReset) {
      for (int b = 0; b < 3; ++b) {
        const uint32_t p = costs(next[b]);
        const uint32_t q = costs(static_cast<uint16_t>(~next[b]));
        if (p < q) masks &= kPlainMasks[b];
        if (q < p) masks &= ~kPlainMasks[b];
      }
    }
    uint32_t smallest = UINT32_MAX;
    for (unsigned mask = 0; mask < 8; ++mask)
      if ((masks >> mask) & 1u) smallest = std::min(smallest, rep.smallest[mask]);
    if (cost < bestCost || smallest < bestCodes) {
      bestCost = cost;
      bestCodes = smallest;
    }
  }
};

[[noreturn]] void Defect(const std::string& what) {
  throw std::logic_error("optimum self-check: " + what);
}

// Everything the result claims, checked against the machine at every cared
// point from the covers alone.
void SelfCheck(const Machine& m, int32_t reset, const EncodingResult& o) {
  const int32_t n = m.StateCount();
  if (!IsValidEncoding(m, o.encoding) || o.encoding.bits != 3) Defect("codes repeat");
  const std::vector<uint32_t>& codes = o.encoding.codes;
  if (reset != kNoState && codes[static_cast<size_t>(reset)] != 0) Defect("reset state is not 000");
  const size_t perVariable = o.kind == FlipFlopKind::JK ? 2 : 1;
  if (o.nextState.size() != 3 * perVariable) Defect("equation count");
  if (o.outputs.size() != static_cast<size_t>(m.outputCount)) Defect("output count");
  SopCost total;
  for (const std::vector<Cover>* covers : {&o.nextState, &o.outputs})
    for (const Cover& cover : *covers) {
      if (cover.variables != 4) Defect("cover variables");
      total += cover.Cost();
    }
  for (int32_t s = 0; s < n; ++s)
    for (uint32_t u = 0; u < 2; ++u) {
      const Response r = ResponseAt(m, s, u);
      const uint32_t code = codes[static_cast<size_t>(s)];
      const uint64_t point = FunctionPoint(u, code, 3);
      if (r.to != kNoState) {
        for (int v = 0; v < 3; ++v) {
          const int bit = 2 - v;
          const bool now = (code >> bit) & 1u;
          const bool want = (codes[static_cast<size_t>(r.to)] >> bit) & 1u;
          auto at = [&](size_t e) { return o.nextState[e].Contains(point); };
          bool got = false;
          switch (o.kind) {
            case FlipFlopKind::D: got = at(static_cast<size_t>(v)); break;
            case FlipFlopKind::T: got = at(static_cast<size_t>(v)) != now; break;
            case FlipFlopKind::JK:
              got = now ? !at(static_cast<size_t>(2 * v + 1)) : at(static_cast<size_t>(2 * v));
              break;
          }
          if (got != want)
            Defect("next state of " + std::to_string(s + 1) + " at u = " + std::to_string(u));
        }
      }
      for (int32_t k = 0; k < m.outputCount; ++k) {
        if (((r.outputCare >> k) & 1u) == 0) continue;
        const bool want = (r.outputValue >> k) & 1u;
        if (o.outputs[static_cast<size_t>(k)].Contains(point) != want) {
          Defect("output " + std::to_string(k + 1) + " of " + std::to_string(s + 1));
        }
      }
    }
  if (total != o.cost) Defect("literal or product count");
}

}  // namespace

void CheckOptimum(const Machine& machine, const EncodingOptions& options,
                  const EncodingResult& result) {
  SelfCheck(machine, options.resetState != kNoState ? options.resetState : machine.resetState,
            result);
}

std::optional<EncodingResult> FindOptimum(const Machine& m, const EncodingOptions& options) {
  const int n = m.StateCount();
  if (m.inputCount != 1 || n < 1 || n > kOptimumMaxStates) return std::nullopt;
  if (m.outputCount < 0 || m.outputCount > kOptimumMaxOutputs) return std::nullopt;
  if ((options.bits != 0 && options.bits != 3) || options.figure != CostFigure::Literals)
    return std::nullopt;
  const int32_t reset = options.resetState != kNoState ? options.resetState : m.resetState;
  if (reset < kNoState || reset >= n) return std::nullopt;
  const Transitions tr(m);
  const OutputCells outputs(m);
  const FlipFlopKind kind = options.kind;

  // An empty cell's point is where its state's code puts it, a different
  // place in every class. With eight states that state gets code 7 in
  // every class, with seven (7 unused) code 0, 1 or 6, and the cost tables
  // take the point as a don't-care of their own.
  // (J and K care for one half each and take other tables.)
  const int32_t pinned =
      n >= kOptimumMaxStates - 1 && kind != FlipFlopKind::JK ? tr.firstEmpty : kNoState;
  ClassWalk walk{Classes(n, pinned), tr, outputs, m.outputCount, reset, PackedCosts{}};
  walk.Run(kind);
  const uint32_t bestCost = walk.bestCost;
  const uint32_t bestCodes = walk.bestCodes;

  EncodingResult o;
  o.kind = kind;
  const Codes codes = UnpackCodes(bestCodes, n);
  o.encoding.bits = 3;
  o.encoding.codes.assign(codes.begin(), codes.begin() + n);
  auto minimum = [&](const Function4& f) {
    Cover cover = MinimumCover(f, CoverOrder::FewestLiterals);
    o.cost += cover.Cost();
    return cover;
  };
  for (const Function4& f : EquationFunctions(tr, codes, kind)) o.nextState.push_back(minimum(f));
  for (int k = 0; k < m.outputCount; ++k) o.outputs.push_back(minimum(outputs.Output(codes, k)));
  o.lowerBound = o.cost;
  o.plaTerms = DistinctProducts(o.nextState, o.outputs);
  if (o.cost != PackedCosts::Unpack(bestCost)) Defect("equations cost other than the search found");
  SelfCheck(m, reset, o);
  return o;
}

std::optional<EncodingResult> CostEncoding(const Machine& m, const Encoding& encoding,
                                           FlipFlopKind kind) {
  const int32_t n = m.StateCount();
  if (m.inputCount != 1 || n < 1 || n > kOptimumMaxStates) return std::nullopt;
  if (m.outputCount < 0 || m.outputCount > kOptimumMaxOutputs) return std::nullopt;
  if (encoding.bits != 3 || !IsValidEncoding(m, encoding)) return std::nullopt;
  Codes codes{};
  for (int32_t s = 0; s < n; ++s)
    codes[static_cast<size_t>(s)] = static_cast<uint8_t>(encoding.codes[static_cast<size_t>(s)]);
  EncodingResult o;
  o.kind = kind;
  o.encoding = encoding;
  auto minimum = [&](const Function4& f) {
    Cover cover = MinimumCover(f, CoverOrder::FewestLiterals);
    o.cost += cover.Cost();
    return cover;
  };
  const OutputCells outputs(m);
  for (const Function4& f : EquationFunctions(Transitions(m), codes, kind))
    o.nextState.push_back(minimum(f));
  for (int k = 0; k < m.outputCount; ++k) o.outputs.push_back(minimum(outputs.Output(codes, k)));
  o.lowerBound = o.cost;
  o.plaTerms = DistinctProducts(o.nextState, o.outputs);
  SelfCheck(m, kNoState, o);
  return o;
}

}  // namespace ormelo

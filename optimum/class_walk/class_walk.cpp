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
// the classes' next-state functions come out 16 at a time from tables made
// once per state count, already laid out as the cost tables index them
// (the unused codes left out, an empty cell of one state in a place of its
// own), so each exact cost is a look-up in logic's PackedCosts, with a loop
// over the completions of the other empty cells. A chunk's next-state
// costs come first, in one tight loop; only the few classes that can still
// win go on to their outputs and code lists.
#include "optimum/optimum.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "logic/minimize.h"
#include "optimum/class_walk/class_table.h"
#include "optimum/costing.h"

namespace ormelo {

namespace {

using detail::Block;
using detail::Classes;
using detail::ClassTable;
using detail::Codes;
using detail::IndexBit;
using detail::kChunk;
using detail::kLanes;
using detail::Lanes;
using detail::LanesOf;
using detail::Layout;
using detail::Representative;
using detail::Segment;
using detail::UnpackCodes;

// Points of the truth tables where x1, x2 or x3 (code bit 2, 1, 0) is 1.
constexpr uint16_t kBitSet[3] = {0xAAAA, 0xCCCC, 0xF0F0};

// The complement masks that leave code bit 0, 1 or 2 as it is.
constexpr unsigned kPlainMasks[3] = {0x55u, 0x33u, 0x0Fu};

struct Cell {
  uint8_t state;
  uint8_t u;
  uint8_t next;  // state index
};

using Responses = std::array<Response, 2 * kOptimumMaxStates>;

// ResponseAt at every cell in one pass over the transitions.
Responses ResponsesOf(const Machine& m) {
  Responses out{};
  for (const Transition& t : m.transitions)
    for (uint32_t u = 0; u < 2; ++u) {
      if (t.from < 0 || t.from >= m.StateCount() || !t.input.Contains(u)) continue;
      Response& r = out[static_cast<size_t>(2 * t.from) + u];
      if (r.to == kNoState) r.to = t.to;
      r.outputValue |= t.outputValue & t.outputCare & ~r.outputCare;
      r.outputCare |= t.outputCare;
    }
  return out;
}

// The machine's transitions that matter, and the state-variable functions
// they give under one assignment.
struct Transitions {
  Cell cells[2 * kOptimumMaxStates];
  int count = 0;
  Cell empty[2 * kOptimumMaxStates];  // the cells without a next state
  int emptyCount = 0;

  Transitions(const Responses& responses, int n) {
    for (int s = 0; s < n; ++s)
      for (unsigned u = 0; u < 2; ++u) {
        const int32_t t = responses[static_cast<size_t>(2 * s) + u].to;
        const Cell cell{static_cast<uint8_t>(s), static_cast<uint8_t>(u),
                        static_cast<uint8_t>(t == kNoState ? 0 : t)};
        if (t == kNoState)
          empty[emptyCount++] = cell;
        else
          cells[count++] = cell;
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

  OutputCells(const Responses& responses, int n) {
    for (int s = 0; s < n; ++s)
      for (unsigned u = 0; u < 2; ++u) {
        const Response& r = responses[static_cast<size_t>(2 * s) + u];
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

// The next-state functions of a chunk of classes, per class: where each
// code bit of the next state is 1, and the bits no transition gives (raw
// layout: every point without one; packed: the empty cells left open).
struct ChunkFunctions {
  Block on[3] = {};
  Block open = {};
};

// The cells of a machine as a chunk needs them, each as its row of
// ChunkRows::place (u * kOptimumMaxStates + state): those with a next
// state, and the empty ones whose bits stay open.
struct ChunkCells {
  uint8_t row[2 * kOptimumMaxStates];   // the cells with a next state
  uint8_t next[2 * kOptimumMaxStates];  // and that state
  int count = 0;
  uint8_t open[2 * kOptimumMaxStates];
  int openCount = 0;

  static uint8_t Row(const Cell& c) {
    return static_cast<uint8_t>(c.u * kOptimumMaxStates + c.state);
  }
};

template <Layout kLayout>
ChunkFunctions ChunkOf(const ClassTable::ChunkRows& rows, const ChunkCells& cells) {
  ChunkFunctions f;
  Block any = {};
  // One loop over the cells, of the same length for every chunk, keeps
  // the branches predictable, and everything it adds to in registers.
  Block on0 = {}, on1 = {}, on2 = {};
  for (int c = 0; c < cells.count; ++c) {
    const Block& place = rows.place[cells.row[c]];
    const int t = cells.next[c];
    on0 |= place & rows.bit[0][t];
    on1 |= place & rows.bit[1][t];
    on2 |= place & rows.bit[2][t];
    if constexpr (kLayout == Layout::Raw) any |= place;
  }
  f.on[0] = on0;
  f.on[1] = on1;
  f.on[2] = on2;
  if constexpr (kLayout == Layout::Raw) {
    f.open = ~any;
  } else {
    for (int c = 0; c < cells.openCount; ++c) f.open |= rows.place[cells.open[c]];
  }
  return f;
}

// The next-state functions of a chunk of classes, each in the halves
// layout of its code bit, and the points that have one.
struct HalfFunctions {
  Block on[3] = {};
  Block care[3] = {};
};

HalfFunctions HalvesChunkOf(const ClassTable::ChunkRows& rows, const ClassTable::HalvesRows& places,
                            const ChunkCells& cells) {
  HalfFunctions f;
  for (int c = 0; c < cells.count; ++c) {
    const std::array<Block, 3>& place = places[cells.row[c]];
    const int t = cells.next[c];
    for (int b = 0; b < 3; ++b) {
      f.on[b] |= place[static_cast<size_t>(b)] & rows.bit[b][t];
      f.care[b] |= place[static_cast<size_t>(b)];
    }
  }
  return f;
}

// A class's costs in the packed layout: look-ups in its segment's table,
// trying both values of every open bit.
struct PackedLook {
  PackedCosts::Table table;
  unsigned open;
  unsigned all;          // every index bit of the shape
  uint16_t codeBits[3];  // the index bits whose code has bit 0, 1, 2 set

  uint32_t Plain(uint16_t on) const { return PackedCosts::Least(table.plain, on, open); }
  uint16_t Not(uint16_t on) const { return static_cast<uint16_t>(~on & all & ~open); }
  uint16_t Toggle(uint16_t on, int b) const {
    return static_cast<uint16_t>((on ^ codeBits[b]) & ~open);
  }
};

// The same by point, for what has no packed table: few states, or many
// empty cells.
struct RawLook {
  const PackedCosts& costOf;
  uint16_t care;

  uint32_t Plain(uint16_t on) const { return costOf(Function4{on, care}); }
  uint32_t Either(uint16_t on) const { return std::min(Plain(on), Plain(Not(on))); }
  static uint16_t Not(uint16_t on) { return static_cast<uint16_t>(~on); }
  uint16_t Toggle(uint16_t on, int b) const {
    return static_cast<uint16_t>(on ^ (care & kBitSet[b]));
  }
};

// Costs every class and keeps the cheapest, then the smallest code list.
struct ClassWalk {
  const ClassTable& classes;
  const ChunkCells& cells;
  const OutputCells& outputs;
  int outputCount;
  int32_t reset;
  Layout layout;
  int pinnedHalf;  // the u of the pinned state's empty cell the tables free, or -1
  PackedCosts costOf;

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
    if constexpr (kKind == FlipFlopKind::JK) {
      RunHalves<kReset>();
    } else {
      for (const Segment& seg : classes.segments) {
        if (layout == Layout::Packed)
          RunPacked<kKind, kReset>(seg, LookOf(seg));
        else
          RunRaw<kKind, kReset>(seg);
      }
    }
  }

  // Calls visit(chunk, from, to, lanes) for each chunk the segment
  // touches: its classes' next-state functions and open bits as lanes,
  // lanes [from, to) the segment's. A segment starts on a whole word, not
  // always on a whole chunk.
  template <Layout kLayout, typename Visit>
  void ForEachChunk(const Segment& seg, Visit visit) const {
    const size_t end = seg.first + seg.count;
    for (size_t start = seg.first; start < end; start = (start / kChunk + 1) * kChunk) {
      const size_t chunk = start / kChunk;
      const ChunkFunctions f = ChunkOf<kLayout>(classes.chunks[chunk], cells);
      const std::array<Lanes, 4> lanes = {LanesOf(f.on[0]), LanesOf(f.on[1]), LanesOf(f.on[2]),
                                          LanesOf(f.open)};
      visit(chunk, start - chunk * kChunk, std::min(end, (chunk + 1) * kChunk) - chunk * kChunk,
            lanes);
    }
  }

  // Few states, or many empty cells: costed by point, a class at a time.
  template <FlipFlopKind kKind, bool kReset>
  void RunRaw(const Segment& seg) {
    ForEachChunk<Layout::Raw>(
        seg, [&](size_t chunk, size_t from, size_t to, const std::array<Lanes, 4>& lanes) {
          for (size_t j = from; j < to; ++j) {
            const Representative& rep = classes.reps[chunk * kChunk + j];
            const uint16_t next[3] = {lanes[0][j], lanes[1][j], lanes[2][j]};
            const RawLook raw{costOf, static_cast<uint16_t>(~lanes[3][j])};
            const uint32_t cost = NextStateCost<kKind, kReset>(rep, next, raw);
            if (cost <= bestCost) Finish<kKind, kReset>(rep, next, raw, cost);
          }
        });
  }

  // J and K: per code bit, one function in its halves layout gives Jb in
  // its low byte and Kb, complemented, in its high one.
  template <bool kReset>
  void RunHalves() {
    const size_t count = classes.reps.size();
    for (size_t chunk = 0; chunk * kChunk < count; ++chunk) {
      const HalfFunctions f = HalvesChunkOf(classes.chunks[chunk], classes.halves[chunk], cells);
      // Each half as the index of its cost: care in the high byte of a
      // lane, the function in the low one.
      constexpr uint64_t kLow = 0x00FF00FF00FF00FFu;
      Lanes jIndex[3], kIndex[3];
      for (int b = 0; b < 3; ++b) {
        jIndex[b] = LanesOf((f.care[b] << 8 & ~kLow) | (f.on[b] & kLow));
        kIndex[b] = LanesOf((f.care[b] & ~kLow) | (~f.on[b] >> 8 & kLow));
      }
      const size_t to = std::min(kChunk, count - chunk * kChunk);
      std::array<uint32_t, kChunk> costs;
      for (size_t i = 0; i < to; ++i) {
        uint32_t cost = 0;
        for (int b = 0; b < 3; ++b) cost += costOf.Three(jIndex[b][i]) + costOf.Three(kIndex[b][i]);
        costs[i] = cost;
      }
      const RawLook none{costOf, 0};
      const uint16_t next[3] = {};
      for (size_t i = 0; i < to; ++i)
        if (costs[i] <= bestCost)
          Finish<FlipFlopKind::JK, kReset>(classes.reps[chunk * kChunk + i], next, none, costs[i]);
    }
  }

  // The segment's table for this machine: the pinned cell's bit free.
  PackedLook LookOf(const Segment& seg) const {
    const int free = pinnedHalf < 0
                         ? -1
                         : static_cast<int>(IndexBit(PackedCosts::KeptCodes(seg.shape),
                                                     static_cast<unsigned>(pinnedHalf),
                                                     static_cast<unsigned>(seg.pinnedCode)));
    return PackedLook{*costOf.TableFor(seg.shape, free),
                      0,
                      seg.all,
                      {seg.codeBits[0], seg.codeBits[1], seg.codeBits[2]}};
  }

  // The next-state costs of a chunk's classes first, in one tight loop (a
  // plain look-up each where no bit is open); only the classes that can
  // still win go on.
  template <FlipFlopKind kKind, bool kReset>
  void RunPacked(const Segment& seg, PackedLook look) {
    ForEachChunk<Layout::Packed>(seg, [&](size_t chunk, size_t from, size_t to,
                                          const std::array<Lanes, 4>& lanes) {
      const Lanes &on0 = lanes[0], &on1 = lanes[1], &on2 = lanes[2], &opens = lanes[3];
      std::array<uint32_t, kChunk> costs;
      for (size_t j = from; j < to; ++j) {
        look.open = opens[j];
        const unsigned x[3] = {on0[j], on1[j], on2[j]};
        costs[j] = PackedNextStateCost<kKind, kReset>(classes.reps[chunk * kChunk + j], x, look);
      }
      for (size_t j = from; j < to; ++j) {
        if (costs[j] > bestCost) continue;
        look.open = opens[j];
        const uint16_t next[3] = {on0[j], on1[j], on2[j]};
        Finish<kKind, kReset>(classes.reps[chunk * kChunk + j], next, look, costs[j]);
      }
    });
  }

  // A class's next-state cost from its segment's table: the least over
  // every completion of its open bits.
  template <FlipFlopKind kKind, bool kReset>
  uint32_t PackedNextStateCost(const Representative& rep, const unsigned on[3],
                               const PackedLook& look) const {
    // D with no reset state takes the cheaper of each function and its
    // complement: which one matters only to a class that wins (Finish).
    const uint16_t* table =
        kKind == FlipFlopKind::D && !kReset ? look.table.either : look.table.plain;
    unsigned x[3] = {on[0], on[1], on[2]};
    if constexpr (kKind == FlipFlopKind::D && kReset) {
      // The one mask complements bit b where the reset state's code has it.
      const unsigned resetCode = rep.codes[static_cast<size_t>(reset)];
      for (int b = 0; b < 3; ++b)
        if ((resetCode >> b) & 1u) x[b] = look.Not(static_cast<uint16_t>(x[b]));
    } else if constexpr (kKind == FlipFlopKind::T) {
      for (int b = 0; b < 3; ++b) x[b] = look.Toggle(static_cast<uint16_t>(x[b]), b);
    }
    const unsigned open = look.open;
    uint32_t c0 = table[x[0]], c1 = table[x[1]], c2 = table[x[2]];
    for (unsigned sub = open; sub != 0; sub = (sub - 1) & open) {
      c0 = std::min<uint32_t>(c0, table[x[0] | sub]);
      c1 = std::min<uint32_t>(c1, table[x[1] | sub]);
      c2 = std::min<uint32_t>(c2, table[x[2] | sub]);
    }
    return c0 + c1 + c2;
  }

  // A class's next-state cost, by point.
  template <FlipFlopKind kKind, bool kReset, typename Look>
  uint32_t NextStateCost(const Representative& rep, const uint16_t next[3], const Look& look) {
    uint32_t cost = 0;
    if constexpr (kKind == FlipFlopKind::D) {
      const unsigned resetCode = kReset ? rep.codes[static_cast<size_t>(reset)] : 0;
      for (int b = 0; b < 3; ++b) {
        if constexpr (kReset)
          cost += look.Plain((resetCode >> b) & 1u ? look.Not(next[b]) : next[b]);
        else
          cost += look.Either(next[b]);
      }
    } else if constexpr (kKind == FlipFlopKind::T) {
      for (int b = 0; b < 3; ++b) cost += look.Plain(look.Toggle(next[b], b));
    }
    return cost;
  }

  // The rest of a class whose next-state cost is no more than the best:
  // its outputs, and among the members that keep the reset state at 000
  // and reach the class's cost, the smallest code list. T and JK costs do
  // not depend on the complement mask: Ti keeps its values, and Ji and Ki
  // trade places.
  template <FlipFlopKind kKind, bool kReset, typename Look>
  void Finish(const Representative& rep, const uint16_t next[3], const Look& look, uint32_t cost) {
    unsigned masks = kReset ? 1u << rep.codes[static_cast<size_t>(reset)] : 0xFFu;
    // Outputs cost the same in every member of the class.
    for (int k = 0; k < outputCount; ++k) {
      cost += costOf(outputs.Output(rep.codes, k));
      if (cost > bestCost) return;
    }
    if constexpr (kKind == FlipFlopKind::D && !kReset) {
      for (int b = 0; b < 3; ++b) {
        const uint32_t p = look.Plain(next[b]);
        const uint32_t q = look.Plain(look.Not(next[b]));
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

// The machines the walk takes: one input, 1 to kOptimumMaxStates states,
// at most kOptimumMaxOutputs outputs.
bool Takes(const Machine& m) {
  const int n = m.StateCount();
  return m.inputCount == 1 && n >= 1 && n <= kOptimumMaxStates && m.outputCount >= 0 &&
         m.outputCount <= kOptimumMaxOutputs;
}

struct Best {
  uint32_t cost = 0;   // packed, as PackedCosts gives it
  uint32_t codes = 0;  // packed, PackCodes
};

// The cheapest class and its smallest code list that keeps the reset
// state at 000.
Best Walk(const Transitions& tr, const OutputCells& outputs, int n, int outputCount, int32_t reset,
          FlipFlopKind kind) {
  // An empty cell's point is where its state's code puts it, a different
  // place in every class. With eight states that state gets code 7 in
  // every class, with seven (7 unused) code 0, 1 or 6, with six one of a
  // few, and the cost tables take the point as a don't-care of their own;
  // the other empty cells' bits are tried both ways. J and K care for one
  // half each, and take the points themselves, as do machines with too
  // many empty cells.
  constexpr int kMaxOpen = 5;
  const bool pins = n >= kOptimumMaxStates - 2 && tr.emptyCount > 0;
  const int open = tr.emptyCount - (pins ? 1 : 0);
  const Layout layout = kind == FlipFlopKind::JK                         ? Layout::Halves
                        : n >= kOptimumMaxStates - 2 && open <= kMaxOpen ? Layout::Packed
                                                                         : Layout::Raw;
  const bool pinned = layout == Layout::Packed && pins;
  ChunkCells cells;
  for (int c = 0; c < tr.count; ++c) {
    cells.next[cells.count] = tr.cells[c].next;
    cells.row[cells.count++] = ChunkCells::Row(tr.cells[c]);
  }
  if (layout == Layout::Packed)
    for (int c = pinned ? 1 : 0; c < tr.emptyCount; ++c)
      cells.open[cells.openCount++] = ChunkCells::Row(tr.empty[c]);
  ClassWalk walk{Classes(n, pinned ? tr.empty[0].state : kNoState, layout),
                 cells,
                 outputs,
                 outputCount,
                 reset,
                 layout,
                 pinned ? tr.empty[0].u : -1,
                 PackedCosts{}};
  walk.Run(kind);
  return Best{walk.bestCost, walk.bestCodes};
}

// The exact minimum covers under the codes, each function on its own, and
// what they cost.
EncodingResult CoversOf(const Transitions& tr, const OutputCells& outputs, int n, int outputCount,
                        const Codes& codes, FlipFlopKind kind) {
  EncodingResult o;
  o.kind = kind;
  o.encoding.bits = 3;
  o.encoding.codes.assign(codes.begin(), codes.begin() + n);
  auto minimum = [&](const Function4& f) {
    Cover cover = MinimumCover(f, CoverOrder::FewestLiterals);
    o.cost += cover.Cost();
    return cover;
  };
  o.nextState.reserve(kind == FlipFlopKind::JK ? 6 : 3);
  o.outputs.reserve(static_cast<size_t>(outputCount));
  for (const Function4& f : EquationFunctions(tr, codes, kind)) o.nextState.push_back(minimum(f));
  for (int k = 0; k < outputCount; ++k) o.outputs.push_back(minimum(outputs.Output(codes, k)));
  o.lowerBound = o.cost;
  o.plaTerms = DistinctProducts(o.nextState, o.outputs);
  return o;
}

}  // namespace

void CheckOptimum(const Machine& machine, const EncodingOptions& options,
                  const EncodingResult& result) {
  SelfCheck(machine, options.resetState != kNoState ? options.resetState : machine.resetState,
            result);
}

std::optional<EncodingResult> FindOptimum(const Machine& m, const EncodingOptions& options) {
  const int n = m.StateCount();
  if (!Takes(m)) return std::nullopt;
  if ((options.bits != 0 && options.bits != 3) || options.figure != CostFigure::Literals)
    return std::nullopt;
  const int32_t reset = options.resetState != kNoState ? options.resetState : m.resetState;
  if (reset < kNoState || reset >= n) return std::nullopt;
  const Responses responses = ResponsesOf(m);
  const Transitions tr(responses, n);
  const OutputCells outputs(responses, n);
  const Best best = Walk(tr, outputs, n, m.outputCount, reset, options.kind);
  EncodingResult o =
      CoversOf(tr, outputs, n, m.outputCount, UnpackCodes(best.codes, n), options.kind);
  if (o.cost != PackedCosts::Unpack(best.cost))
    Defect("equations cost other than the search found");
  SelfCheck(m, reset, o);
  return o;
}

namespace detail {

std::optional<EncodingResult> CostByClassWalk(const Machine& m, const Encoding& encoding,
                                              FlipFlopKind kind) {
  const int32_t n = m.StateCount();
  if (!Takes(m)) return std::nullopt;
  if (encoding.bits != 3 || !IsValidEncoding(m, encoding)) return std::nullopt;
  Codes codes{};
  for (int32_t s = 0; s < n; ++s)
    codes[static_cast<size_t>(s)] = static_cast<uint8_t>(encoding.codes[static_cast<size_t>(s)]);
  const Responses responses = ResponsesOf(m);
  EncodingResult o =
      CoversOf(Transitions(responses, n), OutputCells(responses, n), n, m.outputCount, codes, kind);
  SelfCheck(m, kNoState, o);
  return o;
}

}  // namespace detail

}  // namespace ormelo

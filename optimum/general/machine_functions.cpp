/*
 * Turns a state machine and a set of state codes into Boolean functions of the input variables and
 * the code bits. Construction for a search expands the machine's lines into rows per state, which
 * Tables later replays for each encoding; the cube and on/off forms walk the machine's transitions
 * directly instead. These forms get each function's 0, 1 or don't-care from Value, so flip-flop
 * behaviour is decided in one place. The object keeps a pointer to the machine, which must outlive
 * it.
 */
#include "optimum/general/machine_functions.h"

#include <stdexcept>

#include "logic/cube_algebra.h"

namespace ormelo {

namespace {

// count functions of `variables` variables, nowhere on and caring for nothing.
void Empty(std::vector<TruthTable>& out, int32_t count, int32_t variables) {
  const size_t words = TruthTable::Words(variables);
  out.resize(static_cast<size_t>(count));
  for (TruthTable& t : out) {
    // assign overwrites what an earlier call left, so the same vector can be passed in again for
    // each encoding.
    t.variables = variables;
    t.on.assign(words, 0);
    t.care.assign(words, 0);
  }
}

}  // namespace

MachineFunctions::MachineFunctions(const Machine& machine, FlipFlopKind kind, int32_t bits, Use use)
    : machine_(&machine),
      kind_(kind),
      bits_(bits),
      inputs_(machine.inputCount),
      outputs_(machine.outputCount),
      use_(use) {
  // Rows and affinity stay empty from here on, which is why Tables checks use_ before it reads
  // them.
  if (use == Use::WholeEncodings) return;
  if (TablesFit()) BuildRows();
  BuildAffinity();
}

void MachineFunctions::BuildRows() {
  // Overlapping lines agree where both care, so merging them loses nothing.
  const int32_t n = machine_->StateCount();
  const size_t points = size_t{1} << inputs_;
  rows_.resize(static_cast<size_t>(n));
  // One slot per input value, used again for each state, so both vectors are reset at the top of
  // the loop.
  std::vector<Entry> dense(points);
  std::vector<bool> seen(points);
  for (int32_t s = 0; s < n; ++s) {
    std::fill(dense.begin(), dense.end(), Entry{0, kNoState, 0, 0});
    std::fill(seen.begin(), seen.end(), false);
    for (const Transition& t : machine_->transitions) {
      if (t.from != s) continue;
      const uint32_t all = static_cast<uint32_t>(points - 1);
      const uint32_t free = ~t.input.care & all;
      uint32_t sub = 0;
      do {
        Entry& e = dense[t.input.value | sub];
        e.input = t.input.value | sub;
        // A line without a next state must not erase one that an overlapping line gave; the
        // outputs are merged with OR for the same reason.
        if (t.to != kNoState) e.to = t.to;
        e.outputCare |= t.outputCare;
        e.outputValue |= t.outputValue & t.outputCare;
        seen[t.input.value | sub] = true;
        // Steps through the subsets of the free bits in rising order and wraps to 0 after the
        // last: free = 101 gives 000, 001, 100, 101, then 000, which ends the loop.
        sub = (sub - free) & free;
      } while (sub != 0);
    }
    // Inputs that no line covers, or whose lines fix neither a next state nor an output, would be
    // don't-cares in every function, so leaving them out only saves Tables work.
    for (size_t p = 0; p < points; ++p)
      if (seen[p] && (dense[p].to != kNoState || dense[p].outputCare != 0))
        rows_[static_cast<size_t>(s)].push_back(dense[p]);
  }
}

void MachineFunctions::BuildAffinity() {
  // States that share a next state under overlapping inputs, or are next
  // states of one state, or agree on outputs, like adjacent codes.
  const int32_t n = machine_->StateCount();
  affinity_.assign(static_cast<size_t>(n), std::vector<uint32_t>(static_cast<size_t>(n), 0));
  // Lines far apart in a long file are not compared: a seed needs no more,
  // and all pairs of tens of thousands of lines take seconds.
  constexpr size_t kNear = 1024;
  const auto& tr = machine_->transitions;
  for (size_t a = 0; a < tr.size(); ++a)
    for (size_t b = a + 1; b < std::min(tr.size(), a + 1 + kNear); ++b) {
      const Transition& x = tr[a];
      const Transition& y = tr[b];
      if (!x.input.Overlaps(y.input)) continue;
      auto add = [&](int32_t s, int32_t t, uint32_t w) {
        if (s == t || s == kNoState || t == kNoState) return;
        affinity_[static_cast<size_t>(s)][static_cast<size_t>(t)] += w;
        affinity_[static_cast<size_t>(t)][static_cast<size_t>(s)] += w;
      };
      if (x.from != y.from) {
        // A shared next state weighs twice as much as agreeing outputs, and one pair of lines can
        // add both, 3 in all. Outputs count only where both lines care for at least one in common.
        if (x.to == y.to && x.to != kNoState) add(x.from, y.from, 2);
        const uint64_t both = x.outputCare & y.outputCare;
        if (both != 0 && ((x.outputValue ^ y.outputValue) & both) == 0) add(x.from, y.from, 1);
      }
    }
  for (size_t a = 0; a < tr.size(); ++a)
    for (size_t b = a + 1; b < std::min(tr.size(), a + 1 + kNear); ++b) {
      const Transition& x = tr[a];
      const Transition& y = tr[b];
      if (x.from == y.from && x.to != y.to) {
        const uint32_t differ = (x.input.value ^ y.input.value) & x.input.care & y.input.care;
        // True when the two inputs conflict in exactly one cared position: 100 & 011 is 0, while
        // 110 & 101 leaves 100. Only then do the two next states gain weight.
        if (differ != 0 && (differ & (differ - 1)) == 0) {
          auto s = static_cast<size_t>(x.to), t = static_cast<size_t>(y.to);
          if (x.to != kNoState && y.to != kNoState) {
            affinity_[s][t] += 1;
            affinity_[t][s] += 1;
          }
        }
      }
    }
}

std::string MachineFunctions::Name(int32_t function) const {
  const int32_t next = NextStateCount();
  char letter = 'Z';
  // Numbers start at 1. With JK and two code bits, functions 0 to 3 are J1, K1, J2, K2 and
  // function 4 is Z1.
  int32_t number = function - next + 1;
  if (function < next) {
    letter = kind_ == FlipFlopKind::D   ? 'D'
             : kind_ == FlipFlopKind::T ? 'T'
             : function % 2 == 0        ? 'J'
                                        : 'K';
    number = BitOf(function) + 1;
  }
  std::string name(1, letter);
  name += std::to_string(number);
  return name;
}

// Reads only the next state and outputs of the entry, never its input, so one result holds for
// every point a transition covers. Outputs are settled first, since they keep their value even
// where the next state has no code.
int MachineFunctions::Value(int32_t function, uint32_t code, uint32_t toCode,
                            const Entry& e) const {
  const int32_t next = NextStateCount();
  if (function >= next) {
    const uint64_t bit = uint64_t{1} << (function - next);
    if ((e.outputCare & bit) == 0) return -1;
    return (e.outputValue & bit) != 0 ? 1 : 0;
  }
  if (e.to == kNoState || toCode == kNoCode) return -1;
  // Code bit 0 is the most significant: with three bits it sits at position 2.
  const int32_t pos = bits_ - 1 - BitOf(function);
  const int now = static_cast<int>((code >> pos) & 1u);
  const int to = static_cast<int>((toCode >> pos) & 1u);
  switch (kind_) {
    case FlipFlopKind::D: return to;
    case FlipFlopKind::T: return to ^ now;
    case FlipFlopKind::JK: break;
  }
  // J matters only while the bit is 0 and K only while it is 1. Going from 0 to 1 gives J = 1 and
  // K don't-care; going from 1 to 0 gives K = 1 and J don't-care.
  if (function % 2 == 0) return now == 0 ? to : -1;
  return now == 1 ? 1 - to : -1;
}

int64_t MachineFunctions::Tables(const std::vector<uint32_t>& codes,
                                 std::vector<TruthTable>& out) const {
  if (use_ != Use::Search) throw std::logic_error("machine functions: tables without the rows");
  const int32_t count = FunctionCount();
  Empty(out, count, Variables());
  const int32_t next = NextStateCount();
  // Starts with the cost of clearing the tables; each coded state then adds its rows times 1 +
  // count / 4, so 2 per row for six functions.
  int64_t steps = count * static_cast<int64_t>(TruthTable::Words(Variables()) + 1);
  for (size_t s = 0; s < rows_.size(); ++s) {
    const uint32_t code = codes[s];
    if (code == kNoCode) continue;
    steps += static_cast<int64_t>(rows_[s].size()) * (1 + count / 4);
    for (const Entry& e : rows_[s]) {
      // The input takes the high bits and the code the low ones: with three code bits, input 2 and
      // code 5 make point 21.
      const uint32_t point = e.input << bits_ | code;
      const size_t w = point / 64;
      const uint64_t bit = uint64_t{1} << (point % 64);
      const uint32_t toCode = e.to == kNoState ? kNoCode : codes[static_cast<size_t>(e.to)];
      for (int32_t f = 0; f < count; ++f) {
        if (f < next && toCode == kNoCode) {
          // Jumps over the next-state functions, all don't-cares here; the loop's increment then
          // lands on the first output.
          f = next - 1;
          continue;
        }
        const int v = Value(f, code, toCode, e);
        if (v < 0) continue;
        // on is set only together with care, so on stays a subset of care.
        out[static_cast<size_t>(f)].care[w] |= bit;
        if (v) out[static_cast<size_t>(f)].on[w] |= bit;
      }
    }
  }
  return steps;
}

void MachineFunctions::Cubes(const std::vector<uint32_t>& codes, int32_t function,
                             std::vector<Cube>& on, std::vector<Cube>& off) const {
  on.clear();
  off.clear();
  const uint64_t codeMask = (uint64_t{1} << bits_) - 1;
  for (const Transition& t : machine_->transitions) {
    const uint32_t code = codes[static_cast<size_t>(t.from)];
    if (code == kNoCode) continue;
    const uint32_t toCode = t.to == kNoState ? kNoCode : codes[static_cast<size_t>(t.to)];
    // The input is left at 0 because Value does not read it.
    const Entry e{0, t.to, t.outputValue, t.outputCare};
    const int v = Value(function, code, toCode, e);
    if (v < 0) continue;
    // The code bits are all cared for, so a cube covers its own state's code alone. Input 2 with
    // care 3, three code bits and code 5 give value 21 and care 31. Widening to 64 bits before the
    // shift keeps the high input bits.
    const Cube c{uint64_t{t.input.value} << bits_ | code,
                 uint64_t{t.input.care} << bits_ | codeMask};
    (v ? on : off).push_back(c);
  }
}

void MachineFunctions::OnOffTables(const std::vector<uint32_t>& codes,
                                   std::vector<TruthTable>& out) const {
  const int32_t count = FunctionCount();
  Empty(out, count, Variables());
  // A transition's points, as (word, bits) runs: few, since its code is fixed.
  std::vector<std::pair<size_t, uint64_t>> points;
  const uint32_t allInputs = (uint32_t{1} << inputs_) - 1;
  for (const Transition& t : machine_->transitions) {
    const uint32_t code = codes[static_cast<size_t>(t.from)];
    if (code == kNoCode) continue;
    const uint32_t toCode = t.to == kNoState ? kNoCode : codes[static_cast<size_t>(t.to)];
    const Entry e{0, t.to, t.outputValue, t.outputCare};
    points.clear();
    const uint32_t free = ~t.input.care & allInputs;
    uint32_t sub = 0;
    do {
      const uint64_t point = FunctionPoint(t.input.value | sub, code, bits_);
      const size_t w = static_cast<size_t>(point / 64);
      const uint64_t bit = uint64_t{1} << (point % 64);
      // Only the last run is compared; a word that came up earlier would just get a second run,
      // which the OR below absorbs.
      if (!points.empty() && points.back().first == w)
        points.back().second |= bit;
      else
        points.emplace_back(w, bit);
      sub = (sub - free) & free;
    } while (sub != 0);
    // The points are gathered once per transition and applied to each function that has a value
    // there.
    for (int32_t f = 0; f < count; ++f) {
      const int v = Value(f, code, toCode, e);
      if (v < 0) continue;
      TruthTable& table = out[static_cast<size_t>(f)];
      for (const auto& [w, bits] : points) {
        table.care[w] |= bits;
        if (v) table.on[w] |= bits;
      }
    }
  }
}

MultiFunction MachineFunctions::CubeFunctions(const std::vector<uint32_t>& codes,
                                              std::vector<Cube>& on, std::vector<Cube>& off) const {
  MultiFunction m;
  m.variables = Variables();
  for (int32_t f = 0; f < FunctionCount(); ++f) {
    Cubes(codes, f, on, off);
    CubeFunction g;
    g.variables = m.variables;
    // Copied, since the next call of Cubes clears on.
    g.on = on;
    // off now holds every point with a value, on or off, so its complement is the don't-care set.
    off.insert(off.end(), on.begin(), on.end());
    g.dontCare = Complement(off, m.variables);
    m.functions.push_back(std::move(g));
  }
  return m;
}

}  // namespace ormelo

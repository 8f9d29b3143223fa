/*
 * Folds the combinational logic around an FSM cell into that FSM's transition table and yields a
 * machine whose inputs are the signals feeding the logic and whose outputs are the bits read
 * outside it. AbsorbFsm picks leaves and cells through Netlist, lowers a scratch copy to gates and
 * has Program list them in evaluation order. With few leaves, Words evaluates each state at 64
 * points a word; with more, Symbolic does the same reading with sums of cubes. Both rely on one
 * slot numbering (constants, leaves, FSM outputs, gates) and on the gates behind the control
 * inputs coming first in the list.
 */
#include "yosys/fsm_absorb.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "kernel/celltypes.h"
#include "kernel/sigtools.h"
#include "logic/cube_algebra.h"
#include "logic/cube_sums.h"

namespace ormelo::yosys {

using namespace Yosys;
using RTLIL::Cell;
using RTLIL::SigBit;
using RTLIL::SigSpec;

namespace {

// Every state at every point of the leaves is evaluated, 64 points a word.
constexpr int32_t kMaxLeaves = 16;
// With 16 states all 16 leaves are allowed, since 16 << 16 is exactly this bound; with 17 states
// the point-by-point reading stops at 15 leaves.
constexpr int64_t kMaxPoints = int64_t{1} << 20;  // states times points
// Counts driven bits before equal ones are merged; the distinct ones are held to
// kMachineMaxOutputs later.
constexpr int32_t kMaxDrivenBits = 512;
constexpr size_t kMaxPieces = 100000;
// Counted over the cell set handed to Cone, which AbsorbFsm starts afresh for each control input
// and for each candidate cell.
constexpr size_t kMaxConeCells = 20000;

// Names, not pointers or creation order, so that every run agrees.
struct BitByName {
  // Bits of one wire, and constants, keep SigBit's own order; bits of different wires order by
  // wire name. The position of a leaf in this order becomes its input number, so the order shapes
  // the resulting table.
  bool operator()(const SigBit& a, const SigBit& b) const {
    if (a.wire == nullptr || b.wire == nullptr || a.wire == b.wire) return a < b;
    return a.wire->name.str() < b.wire->name.str();
  }
};
// Also decides which candidate cell is tried first. That matters because an absorbed cell uses up
// leaves that a later one may then lack.
struct CellByName {
  bool operator()(const Cell* a, const Cell* b) const { return a->name.str() < b->name.str(); }
};
using Leaves = std::set<SigBit, BitByName>;

// Driver and reader lookup over the module as it stood at construction. Bits are keyed by their
// SigMap representative, so bits passed in must have gone through Map first. A bit without an
// entry in driver_ ends a cone: that covers module inputs, register outputs and the FSM's own
// outputs alike.
class Netlist {
 public:
  explicit Netlist(RTLIL::Module* module) : sigmap_(module) {
    comb_.setup_internals_eval();
    comb_.setup_stdcells_eval();
    for (auto c : module->cells()) {
      const bool combinational = Combinational(c);
      for (const auto& [port, sig] : c->connections()) {
        const bool out = c->output(port);
        // A cell is listed once per occurrence of the bit, so a cell reading it on two ports
        // appears twice among its readers. Constants have no wire and are left out of both maps.
        for (const SigBit& b : sigmap_(sig)) {
          if (b.wire == nullptr) continue;
          if (!out)
            readers_[b].push_back(c);
          else if (combinational)
            driver_[b] = c;
        }
      }
    }
    for (auto w : module->wires())
      if (w->port_output)
        for (const SigBit& b : sigmap_(w)) portRead_.insert(b);
  }

  SigSpec Map(const SigSpec& sig) const { return sigmap_(sig); }

  // A cell marked keep is treated like a register: cones stop at its outputs and it is not
  // absorbed.
  bool Combinational(const Cell* c) const {
    return comb_.cell_known(c->type) && !c->get_bool_attribute(ID::keep);
  }

  // The shared empty vector lets a bit without readers return a reference that stays valid.
  const std::vector<Cell*>& Readers(const SigBit& b) const {
    static const std::vector<Cell*> none;
    const auto it = readers_.find(b);
    return it == readers_.end() ? none : it->second;
  }
  bool ReadByPort(const SigBit& b) const { return portRead_.count(b) != 0; }

  std::vector<SigBit> Bits(const Cell* c, bool outputs) const {
    std::vector<SigBit> bits;
    for (const auto& [port, sig] : c->connections())
      if (c->output(port) == outputs)
        for (const SigBit& b : sigmap_(sig))
          if (b.wire != nullptr) bits.push_back(b);
    return bits;
  }

  // The bits that depend on `from` through combinational cells.
  pool<SigBit> Dependent(const SigSpec& from) const {
    // Forward walk over the readers, starting with the given bits themselves. It works by whole
    // cells: an output counts as dependent as soon as one input of its cell does, even if that
    // output ignores the input.
    pool<SigBit> seen;
    std::vector<SigBit> work;
    for (const SigBit& b : from)
      if (b.wire != nullptr && seen.insert(b).second) work.push_back(b);
    while (!work.empty()) {
      const SigBit b = work.back();
      work.pop_back();
      for (Cell* r : Readers(b))
        if (Combinational(r))
          for (const SigBit& y : Bits(r, true))
            if (seen.insert(y).second) work.push_back(y);
    }
    return seen;
  }

  // Adds the leaves and cells of the bit's combinational cone, bits of
  // `given` not counted as leaves; false when the cone reaches a bit of
  // `stop`, has more than `limit` leaves or is too large.
  bool Cone(const SigBit& root, const pool<SigBit>& stop, const pool<SigBit>& given, Leaves& leaves,
            pool<Cell*>& cells, size_t limit) const {
    // Backward walk from the root. Leaves already in the set count against the limit, so a caller
    // can grow one set over several roots. On false, both sets are left partly filled, which is
    // why callers pass copies and keep them only on success.
    std::vector<SigBit> work = {root};
    pool<SigBit> seen;
    while (!work.empty()) {
      const SigBit b = work.back();
      work.pop_back();
      if (b.wire == nullptr || !seen.insert(b).second) continue;
      // Tested before the given bits and the driver, so a bit in the stop set fails the cone even
      // where it would otherwise be a leaf.
      if (stop.count(b)) return false;
      if (given.count(b)) continue;
      const auto it = driver_.find(b);
      if (it == driver_.end()) {
        leaves.insert(b);
        if (leaves.size() > limit) return false;
        continue;
      }
      // A cell reached through a second output, or by an earlier call with the same sets, has had
      // its inputs walked already. The leaves and cells arguments must therefore be carried from
      // call to call together.
      if (!cells.insert(it->second).second) continue;
      if (cells.size() > kMaxConeCells) return false;
      for (const SigBit& in : Bits(it->second, false)) work.push_back(in);
    }
    return true;
  }

 private:
  SigMap sigmap_;
  CellTypes comb_;
  dict<SigBit, Cell*> driver_;
  dict<SigBit, std::vector<Cell*>> readers_;
  pool<SigBit> portRead_;
};

// Three-valued words: val where known.
enum class Gate { Buf, Not, And, Or, Xor, Xnor, Nand, Nor, AndNot, OrNot, Mux };

// Operands and result are slot numbers. An operand the gate lacks stays at 0, the slot of constant
// zero, so evaluation can read all three without a check.
struct Op {
  Gate gate;
  int32_t a = 0, b = 0, s = 0, y = 0;
};

// Knows the one-bit gates listed here; a cell of another type gives nullopt, which makes Program
// report it and AbsorbFsm give up.
std::optional<Gate> GateOf(const RTLIL::IdString& type) {
  static const std::map<std::string, Gate> gates = {
      {"$_BUF_", Gate::Buf},     {"$_NOT_", Gate::Not}, {"$_AND_", Gate::And},
      {"$_OR_", Gate::Or},       {"$_XOR_", Gate::Xor}, {"$_XNOR_", Gate::Xnor},
      {"$_NAND_", Gate::Nand},   {"$_NOR_", Gate::Nor}, {"$_ANDNOT_", Gate::AndNot},
      {"$_ORNOT_", Gate::OrNot}, {"$_MUX_", Gate::Mux}};
  const auto it = gates.find(type.str());
  if (it == gates.end()) return std::nullopt;
  return it->second;
}

// One word per slot, one bit per point. Run needs the operands of an op to be written before it,
// which the order of Program's list ensures, and the range lets the caller set the FSM's outputs
// between two runs.
struct Words {
  std::vector<uint64_t> val, kn;
  void Run(const std::vector<Op>& ops, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const Op& o = ops[i];
      const uint64_t va = val[o.a], ka = kn[o.a], vb = val[o.b], kb = kn[o.b];
      uint64_t v = 0, k = 0;
      switch (o.gate) {
        case Gate::Buf: v = va, k = ka; break;
        case Gate::Not: v = ~va, k = ka; break;
        case Gate::And:
        case Gate::Nand:
        case Gate::AndNot: {
          const uint64_t b1 = o.gate == Gate::AndNot ? ~vb : vb;
          // The result is known where both inputs are, or where one is a known 0. With a = 0 known
          // and b unknown, the middle term gives k = 1 and v = 0, which Nand then turns into a
          // known 1.
          k = (ka & kb) | (ka & ~va) | (kb & ~b1);
          v = va & b1;
          if (o.gate == Gate::Nand) v = ~v;
          break;
        }
        case Gate::Or:
        case Gate::Nor:
        case Gate::OrNot: {
          const uint64_t b1 = o.gate == Gate::OrNot ? ~vb : vb;
          // The mirror case: a known 1 on one input settles the result whatever the other is.
          k = (ka & kb) | (ka & va) | (kb & b1);
          v = va | b1;
          if (o.gate == Gate::Nor) v = ~v;
          break;
        }
        case Gate::Xor:
        case Gate::Xnor:
          k = ka & kb;
          v = o.gate == Gate::Xor ? va ^ vb : ~(va ^ vb);
          break;
        case Gate::Mux: {
          const uint64_t vs = val[o.s], ks = kn[o.s];
          v = (vs & vb) | (~vs & va);
          // With a known select, the chosen input must be known. With an unknown select, the
          // result is still known where both data inputs are known and equal.
          k = (ks & ((vs & kb) | (~vs & ka))) | (~ks & ka & kb & ~(va ^ vb));
          break;
        }
      }
      kn[o.y] = k;
      // Unknown points are held at 0. Driven bits are later merged by comparing whole words, so
      // leftover values at unknown points would keep equal outputs apart.
      val[o.y] = v & k;
    }
  }
};

// The gates of a scratch copy in evaluation order, from the slots of the
// leaves and the FSM's outputs (set by the caller) to the wanted bits.
class Program {
 public:
  // Reserved slots, which the caller fills with constants; slots_ therefore starts at 3.
  static constexpr int32_t kZero = 0, kOne = 1, kUnknown = 2;

  // Needs a module already mapped to one-bit gates, since it takes bit 0 of each output. A single
  // unknown cell type anywhere in the copy is enough to set bad_, and the caller has to test
  // Unevaluable before asking for slots.
  explicit Program(RTLIL::Module* copy) : sigmap_(copy), copy_(copy) {
    for (auto c : copy->cells()) {
      const auto gate = GateOf(c->type);
      if (!gate) {
        bad_ = c->type.str();
        continue;
      }
      gateOf_[sigmap_(c->getPort(ID::Y))[0]] = c;
    }
  }

  const std::string& Unevaluable() const { return bad_; }

  // The copy's bit for a bit of the original module.
  SigBit InCopy(const SigBit& b) const {
    // The clone keeps the wire names, so a bit is found again by name and offset and then reduced
    // by the copy's own SigMap, as aliases may differ after mapping.
    if (b.wire == nullptr) return b;
    RTLIL::Wire* w = copy_->wire(b.wire->name);
    log_assert(w != nullptr);
    return sigmap_(SigBit(w, b.offset));
  }

  // Gives a bit a slot whose value the caller supplies. It must come before the Slot calls that
  // could reach the bit: a walk ends at a bit that has a slot, even if a gate in the copy drives
  // it. Successive calls return successive numbers.
  int32_t Fixed(const SigBit& b) {
    const int32_t s = slots_++;
    slot_[InCopy(b)] = s;
    return s;
  }

  // nullopt on a combinational loop.
  std::optional<int32_t> Slot(const SigBit& original) {
    // Depth-first with an explicit stack: a bit stays on it until its gate's inputs have slots,
    // and only then is the op appended. For a Not fed by an And, the Not's bit waits while the And
    // is appended, so the And runs first. Slots are remembered, so a gate shared by several wanted
    // bits is listed once.
    const SigBit root = InCopy(original);
    std::vector<SigBit> stack = {root};
    pool<SigBit> open;
    while (!stack.empty()) {
      const SigBit b = stack.back();
      // Two gates may have pushed the same bit before it was resolved; the later copy is simply
      // dropped.
      if (b.wire == nullptr || slot_.count(b)) {
        stack.pop_back();
        continue;
      }
      const auto it = gateOf_.find(b);
      if (it == gateOf_.end()) {
        slot_[b] = kUnknown;  // undriven
        stack.pop_back();
        continue;
      }
      Cell* c = it->second;
      bool ready = true;
      for (const RTLIL::IdString& port : {ID::A, ID::B, ID::S}) {
        if (!c->hasPort(port)) continue;
        const SigBit in = sigmap_(c->getPort(port))[0];
        if (in.wire == nullptr || slot_.count(in)) continue;
        // An open bit is waiting for its own inputs. Meeting it again without a slot means that it
        // depends on itself.
        if (open.count(in)) return std::nullopt;
        ready = false;
        stack.push_back(in);
      }
      if (!ready) {
        open.insert(b);
        continue;
      }
      Op op{*GateOf(c->type)};
      // A port the gate does not have maps to constant zero, and a constant other than 0 or 1 maps
      // to the unknown slot.
      auto slotOf = [&](const RTLIL::IdString& port) {
        if (!c->hasPort(port)) return kZero;
        const SigBit in = sigmap_(c->getPort(port))[0];
        if (in.wire == nullptr)
          return in.data == RTLIL::State::S1   ? kOne
                 : in.data == RTLIL::State::S0 ? kZero
                                               : kUnknown;
        return slot_.at(in);
      };
      op.a = slotOf(ID::A);
      op.b = slotOf(ID::B);
      op.s = slotOf(ID::S);
      op.y = slots_++;
      slot_[b] = op.y;
      ops_.push_back(op);
      open.erase(b);
      stack.pop_back();
    }
    // A constant root was popped without an op, so it is given one of the reserved slots here.
    if (root.wire == nullptr)
      return root.data == RTLIL::State::S1   ? kOne
             : root.data == RTLIL::State::S0 ? kZero
                                             : kUnknown;
    return slot_.at(root);
  }

  const std::vector<Op>& Ops() const { return ops_; }
  int32_t Slots() const { return slots_; }

 private:
  SigMap sigmap_;
  RTLIL::Module* copy_;
  dict<SigBit, Cell*> gateOf_;
  dict<SigBit, int32_t> slot_;
  std::vector<Op> ops_;
  int32_t slots_ = 3;
  std::string bad_;
};

// Value bits are left at 0 where care is 0, so comparing the fields directly tells whether two
// points respond alike.
struct Response {
  int32_t to = kNoState;
  uint64_t value = 0, care = 0;
  bool operator==(const Response& o) const {
    return to == o.to && value == o.value && care == o.care;
  }
};

// The same reading as the points' without the points: every bit as the
// sums of cubes over the leaves where it is 1 and where it is 0 (neither
// where it is unknown), so that no complement is needed but where rows of
// a state overlap.
using Sum = std::vector<Cube>;
// The two sums do not overlap, and a point in neither is unknown. An inversion is just a swap of
// the two.
struct Dual {
  Sum on, off;
};
// Bound on each single sum; an operation that would exceed it makes the whole symbolic reading
// fail.
constexpr size_t kMaxCubes = 4096;

struct SymbolicTable {
  std::vector<int32_t> outputOf;  // per driven bit
  std::vector<size_t> firstOf;    // per output, its first driven bit
  std::vector<Transition> transitions;
};

// Holds references to the caller's tables, which must outlive the Symbolic built from it.
struct SymbolicInput {
  const FsmData& fsm;
  int32_t states;
  int32_t inputs;
  const std::vector<Op>& ops;
  size_t inputOps;
  int32_t slots;
  const std::vector<int32_t>& inSlot;
  const std::vector<int32_t>& outSlot;
  const std::vector<bool>& isMoore;
  const std::vector<std::vector<RTLIL::State>>& moore;
  const std::vector<int32_t>& drivenSlot;
};

class Symbolic {
 public:
  explicit Symbolic(const SymbolicInput& in) : in_(in) {}

  std::optional<SymbolicTable> Run(std::string& why);

 private:
  // A sum over the limit sets failed_, and from then on this and the two operations below return
  // empty sums. Values computed after that mean nothing, so Run has to test failed_ before it uses
  // them.
  Sum And(const Sum& a, const Sum& b) {
    if (failed_) return {};
    auto r = SumAnd(a, b, kMaxCubes);
    if (!r) failed_ = true;
    return r ? std::move(*r) : Sum{};
  }
  Sum Or(const Sum& a, const Sum& b) {
    if (failed_) return {};
    auto r = SumOr(a, b, kMaxCubes);
    if (!r) failed_ = true;
    return r ? std::move(*r) : Sum{};
  }
  Sum Minus(const Sum& a, const Sum& b) {
    if (failed_) return {};
    auto r = SumMinus(a, b, in_.inputs, kMaxCubes);
    if (!r) failed_ = true;
    return r ? std::move(*r) : Sum{};
  }
  Dual Eval(const Op& o) {
    const Dual& a = d_[static_cast<size_t>(o.a)];
    const Dual& b = d_[static_cast<size_t>(o.b)];
    Dual y;
    switch (o.gate) {
      case Gate::Buf: return a;
      case Gate::Not: return Dual{a.off, a.on};
      case Gate::And:
      case Gate::Nand:
      case Gate::AndNot: {
        const bool invert = o.gate == Gate::AndNot;
        // A 1 needs both inputs at 1, while a 0 needs only one known 0, so an unknown input does
        // not hide it. AndNot exchanges the two sums of b instead of complementing it.
        y = Dual{And(a.on, invert ? b.off : b.on), Or(a.off, invert ? b.on : b.off)};
        if (o.gate == Gate::Nand) std::swap(y.on, y.off);
        return y;
      }
      case Gate::Or:
      case Gate::Nor:
      case Gate::OrNot: {
        const bool invert = o.gate == Gate::OrNot;
        y = Dual{Or(a.on, invert ? b.off : b.on), And(a.off, invert ? b.on : b.off)};
        if (o.gate == Gate::Nor) std::swap(y.on, y.off);
        return y;
      }
      case Gate::Xor:
      case Gate::Xnor:
        y = Dual{Or(And(a.on, b.off), And(a.off, b.on)), Or(And(a.on, b.on), And(a.off, b.off))};
        if (o.gate == Gate::Xnor) std::swap(y.on, y.off);
        return y;
      case Gate::Mux: {
        // An unknown select still gives the value both data inputs agree on.
        const Dual& sel = d_[static_cast<size_t>(o.s)];
        y.on = Or(Or(And(sel.off, a.on), And(sel.on, b.on)), And(a.on, b.on));
        y.off = Or(Or(And(sel.off, a.off), And(sel.on, b.off)), And(a.off, b.off));
        return y;
      }
    }
    return y;
  }
  // Evaluates only the ops whose varying flag matches. Those that no FSM output reaches are done
  // once for all states, the rest again in each state.
  void RunOps(size_t from, size_t to, bool varying) {
    for (size_t i = from; i < to && !failed_; ++i)
      if (varies_[i] == varying) d_[static_cast<size_t>(in_.ops[i].y)] = Eval(in_.ops[i]);
  }

  const SymbolicInput in_;
  std::vector<Dual> d_;
  std::vector<bool> varies_;  // per op: whether it reads the state's outputs
  bool failed_ = false;
};

std::optional<SymbolicTable> Symbolic::Run(std::string& why) {
  const FsmData& fsm = in_.fsm;
  const size_t slots = static_cast<size_t>(in_.slots);
  // An empty Dual is unknown everywhere, which is already right for the unknown slot and for
  // anything not yet set.
  d_.assign(slots, Dual{});
  const Sum one = {Cube{}};
  d_[static_cast<size_t>(Program::kOne)].on = one;
  d_[static_cast<size_t>(Program::kZero)].off = one;
  // Leaf i has slot 3 + i and is bit i of each cube, which matches the order in which the caller
  // fixed the leaves.
  for (int32_t i = 0; i < in_.inputs; ++i) {
    const uint64_t bit = uint64_t{1} << i;
    d_[static_cast<size_t>(3 + i)] = Dual{{Cube{bit, bit}}, {Cube{0, bit}}};
  }
  // What changes from state to state: the outputs the state alone decides
  // before the rows are read, all of them after.
  std::vector<bool> slotVaries(slots, false);
  const int ctrlOutWidth = static_cast<int>(in_.outSlot.size());
  for (int k = 0; k < ctrlOutWidth; ++k)
    if (in_.outSlot[size_t(k)] >= 0 && in_.isMoore[size_t(k)])
      slotVaries[size_t(in_.outSlot[size_t(k)])] = true;
  varies_.assign(in_.ops.size(), false);
  // Must run in list order, as a gate varies when one of its operands does. Only state-decided
  // outputs are marked before the control input gates, because the others cannot reach those
  // gates: AbsorbFsm refuses such an FSM.
  auto mark = [&](size_t i) {
    const Op& o = in_.ops[i];
    const bool v = slotVaries[size_t(o.a)] || slotVaries[size_t(o.b)] ||
                   (o.gate == Gate::Mux && slotVaries[size_t(o.s)]);
    varies_[i] = v;
    slotVaries[size_t(o.y)] = v;
  };
  for (size_t i = 0; i < in_.inputOps; ++i) mark(i);
  for (int k = 0; k < ctrlOutWidth; ++k)
    if (in_.outSlot[size_t(k)] >= 0) slotVaries[size_t(in_.outSlot[size_t(k)])] = true;
  for (size_t i = in_.inputOps; i < in_.ops.size(); ++i) mark(i);
  RunOps(0, in_.ops.size(), false);

  const size_t ctrlIns = in_.inSlot.size();
  // Control inputs that some row tests. The others may be unknown without taking points away from
  // the table.
  std::vector<bool> usedInput(ctrlIns, false);
  for (const auto& tr : fsm.transition_table)
    for (size_t j = 0; j < ctrlIns; ++j) {
      const RTLIL::State b = tr.ctrl_in.bits.at(j);
      if (b == RTLIL::State::S0 || b == RTLIL::State::S1) usedInput[j] = true;
    }
  std::vector<std::vector<size_t>> rowsOf(static_cast<size_t>(in_.states));
  for (size_t r = 0; r < fsm.transition_table.size(); ++r) {
    const int s = fsm.transition_table[r].state_in;
    if (s >= 0 && s < in_.states) rowsOf[static_cast<size_t>(s)].push_back(r);
  }

  const size_t outs = in_.drivenSlot.size();
  // Indexed by driven bit, then by state.
  std::vector<std::vector<Dual>> driven(outs, std::vector<Dual>(size_t(in_.states)));
  // Per state, the rows' cubes cut to where their next state holds: lines
  // much like the source's rows.
  std::vector<std::vector<std::pair<int32_t, Cube>>> pieces(static_cast<size_t>(in_.states));
  for (int32_t s = 0; s < in_.states && !failed_; ++s) {
    for (int k = 0; k < ctrlOutWidth; ++k) {
      const int32_t slot = in_.outSlot[size_t(k)];
      if (slot < 0 || !in_.isMoore[size_t(k)]) continue;
      const RTLIL::State v = in_.moore[size_t(k)][size_t(s)];
      // Neither sum is filled when the state has no row to set the output, so the output reads as
      // unknown there.
      d_[size_t(slot)] =
          Dual{v == RTLIL::State::S1 ? one : Sum{}, v == RTLIL::State::S0 ? one : Sum{}};
    }
    RunOps(0, in_.inputOps, true);
    // Where every control input a row reads is known.
    Sum live = one;
    // The sum is cut only for an input that is unknown somewhere; skipping the rest keeps it at
    // one cube in the plain case.
    for (size_t j = 0; j < ctrlIns; ++j) {
      if (!usedInput[j]) continue;
      const Dual& x = d_[size_t(in_.inSlot[j])];
      Sum known = Or(x.on, x.off);
      if (!IsTautology(known)) live = And(live, known);
    }
    const bool allLive = IsTautology(live);
    std::map<int32_t, Sum> to;
    std::vector<std::pair<int32_t, Sum>> matches;
    std::vector<Sum> ones(static_cast<size_t>(ctrlOutWidth)), zeros(ones.size());
    for (size_t r : rowsOf[size_t(s)]) {
      const auto& tr = fsm.transition_table[r];
      // The points at which the row applies. A row wanting input 0 at 1 and input 2 at 0 gives
      // live AND x0.on AND x2.off; inputs it does not test add nothing.
      Sum match = live;
      // Literals of one cube first: they cut the rest down.
      for (const bool plain : {true, false})
        for (size_t j = 0; j < ctrlIns && !match.empty(); ++j) {
          const RTLIL::State b = tr.ctrl_in.bits.at(j);
          const Dual& x = d_[size_t(in_.inSlot[j])];
          if (plain && b == RTLIL::State::S1) match = And(match, x.on);
          if (!plain && b == RTLIL::State::S0) match = And(match, x.off);
        }
      if (match.empty()) continue;
      // A next state out of range becomes no next state, but the row's output values still count
      // below.
      const int32_t t = tr.state_out >= 0 && tr.state_out < in_.states ? tr.state_out : kNoState;
      if (t != kNoState) to[t] = Or(to[t], match);
      matches.emplace_back(t, match);
      for (int k = 0; k < ctrlOutWidth; ++k) {
        const RTLIL::State b = tr.ctrl_out.bits.at(size_t(k));
        if (b == RTLIL::State::S1) ones[size_t(k)] = Or(ones[size_t(k)], match);
        if (b == RTLIL::State::S0) zeros[size_t(k)] = Or(zeros[size_t(k)], match);
      }
    }
    // Rows that disagree where they overlap leave a don't-care there.
    std::map<int32_t, Sum> next;
    for (auto& [t, where] : to) {
      Sum others;
      for (const auto& [u, there] : to)
        if (u != t) others.insert(others.end(), there.begin(), there.end());
      // If rows lead to state 1 where the first leaf is 1 and to state 2 where the second is 1,
      // the point with both at 1 belongs to neither: state 1 keeps 10 and state 2 keeps 01.
      next[t] = Minus(where, others);
    }
    // Two rows may give the same cube and next state; one piece is enough.
    std::set<std::pair<int32_t, Cube>> seen;
    for (const auto& [t, match] : matches)
      for (const Cube& c : t == kNoState ? match : And(match, next[t]))
        if (seen.insert({t, c}).second) pieces[size_t(s)].emplace_back(t, c);
    for (int k = 0; k < ctrlOutWidth; ++k) {
      const int32_t slot = in_.outSlot[size_t(k)];
      if (slot < 0) continue;
      // An output that rows set both to 1 and to 0 at a point becomes unknown there. State-decided
      // outputs are overwritten too, so the gates behind the control inputs must have run by now;
      // the next state loads its own values first.
      d_[size_t(slot)] =
          Dual{Minus(ones[size_t(k)], zeros[size_t(k)]), Minus(zeros[size_t(k)], ones[size_t(k)])};
    }
    RunOps(in_.inputOps, in_.ops.size(), true);
    for (size_t o = 0; o < outs; ++o) {
      Dual y = d_[size_t(in_.drivenSlot[o])];
      // Where a tested control input is unknown, no row can be chosen, so nothing is claimed about
      // the driven bits either.
      if (!allLive) y = Dual{And(y.on, live), And(y.off, live)};
      driven[o][size_t(s)] = std::move(y);
    }
  }
  if (failed_) {
    why = stringf("its logic over %d signals takes more than %d cubes", in_.inputs,
                  static_cast<int>(kMaxCubes));
    return std::nullopt;
  }

  // Driven bits of the same function are one output: a few points tell
  // most apart, and only equal ones are compared in full.
  std::vector<uint32_t> probes(64);
  // The seed is fixed, so the probe points, and with them the order of comparisons, are the same
  // in every run.
  uint64_t seed = 0x2545F4914F6CDD1Dull;
  for (uint32_t& p : probes) {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    p = static_cast<uint32_t>(seed) & static_cast<uint32_t>(VariableMask(in_.inputs));
  }
  auto probe = [&](const Sum& f) {
    uint64_t w = 0;
    for (size_t i = 0; i < probes.size(); ++i)
      for (const Cube& c : f)
        if (c.Contains(probes[i])) {
          w |= uint64_t{1} << i;
          break;
        }
    return w;
  };
  SymbolicTable table;
  std::map<std::vector<uint64_t>, std::vector<int32_t>> bySignature;
  for (size_t o = 0; o < outs; ++o) {
    std::vector<uint64_t> signature;
    for (const Dual& y : driven[o]) {
      signature.push_back(probe(y.on));
      signature.push_back(probe(y.off));
    }
    // Equal signatures only nominate candidates, since two functions can agree at all 64 points.
    // The bits are merged after both sums have compared equal in every state.
    std::vector<int32_t>& same = bySignature[signature];
    int32_t found = -1;
    for (int32_t c : same) {
      const std::vector<Dual>& other = driven[table.firstOf[size_t(c)]];
      bool equal = true;
      for (int32_t s = 0; s < in_.states && equal; ++s)
        equal = SameSum(driven[o][size_t(s)].on, other[size_t(s)].on) &&
                SameSum(driven[o][size_t(s)].off, other[size_t(s)].off);
      if (equal) {
        found = c;
        break;
      }
    }
    if (found < 0) {
      found = static_cast<int32_t>(table.firstOf.size());
      table.firstOf.push_back(o);
      same.push_back(found);
    }
    table.outputOf.push_back(found);
  }
  // The masks below hold one bit per distinct output, so the count has to be checked before they
  // are built.
  if (table.firstOf.size() > static_cast<size_t>(kMachineMaxOutputs)) {
    why = stringf("%d distinct outputs", static_cast<int>(table.firstOf.size()));
    return std::nullopt;
  }

  // Per state a line per cube of each next state, with the outputs that
  // hold all over it; lines of no next state for the rest of the outputs.
  int32_t line = 0;
  auto add = [&](int32_t s, int32_t t, const Cube& c, uint64_t value, uint64_t care) {
    Transition tr;
    tr.from = s;
    tr.to = t;
    tr.input.value = static_cast<uint32_t>(c.value);
    tr.input.care = static_cast<uint32_t>(c.care);
    tr.outputValue = value;
    tr.outputCare = care;
    tr.line = ++line;
    table.transitions.push_back(tr);
  };
  const size_t reps = table.firstOf.size();
  for (int32_t s = 0; s < in_.states; ++s) {
    // Per output, the cubes on which the lines written so far give it as 1 or as 0; what they
    // leave uncovered is added at the end of the state.
    std::vector<Sum> given1(reps), given0(reps);
    // A piece over which an output changes is cut along that output's
    // cubes while the cuts stay few, so that most lines give every output.
    std::vector<std::pair<int32_t, Cube>> work(pieces[size_t(s)].rbegin(),
                                               pieces[size_t(s)].rend());
    // Limits the extra lines that cutting can cause: 3 pieces allow cuts into 4 * 3 + 64 = 76
    // parts in this state.
    size_t budget = 4 * work.size() + 64;
    while (!work.empty()) {
      const auto [t, c] = work.back();
      work.pop_back();
      uint64_t value = 0, care = 0;
      int32_t cut = -1;
      for (size_t d = 0; d < reps; ++d) {
        const Dual& y = driven[table.firstOf[d]][size_t(s)];
        // An output is stated for the piece only if one of its sums covers it whole. The first
        // output that is 1 on just a part of the piece is chosen for the cut; one that is partly 0
        // and otherwise unknown causes none.
        if (CoversCube(y.on, c)) {
          value |= uint64_t{1} << d;
          care |= uint64_t{1} << d;
        } else if (CoversCube(y.off, c)) {
          care |= uint64_t{1} << d;
        } else if (cut < 0 && std::any_of(y.on.begin(), y.on.end(),
                                          [&](const Cube& e) { return e.Overlaps(c); })) {
          cut = static_cast<int32_t>(d);
        }
      }
      if (cut >= 0 && budget > 0) {
        const Sum& on = driven[table.firstOf[size_t(cut)]][size_t(s)].on;
        // If the piece is everything and the output is 1 on 1-, the parts are 1- inside and 0-
        // outside. The output is constant 1 inside and nowhere 1 outside, so neither part is cut
        // for it again.
        std::optional<Sum> outside = SumMinus({c}, on, in_.inputs, kMaxCubes);
        Sum inside;
        for (const Cube& e : on)
          if (const auto x = Intersect(c, e)) inside.push_back(*x);
        SimplifySum(inside);
        const size_t parts = inside.size() + (outside ? outside->size() : 0);
        // If the parts exceed the budget or the difference grows too large, the piece is written
        // whole, and the outputs that change over it are left to the extra lines below.
        if (outside && parts <= budget) {
          budget -= parts;
          for (const Cube& x : *outside) work.emplace_back(t, x);
          for (const Cube& x : inside) work.emplace_back(t, x);
          continue;
        }
      }
      for (size_t d = 0; d < reps; ++d) {
        if ((care >> d & 1) == 0) continue;
        (value >> d & 1 ? given1 : given0)[d].push_back(c);
      }
      add(s, t, c, value, care);
    }
    // Keyed by cube, so outputs sharing one go on one line: a cube where output 0 is 1 and output
    // 1 is 0 gives value 01 and care 11. Such a cube may overlap earlier lines, but both state the
    // same function and so agree.
    std::map<Cube, std::pair<uint64_t, uint64_t>> rest;  // value, care
    for (size_t d = 0; d < reps; ++d) {
      const Dual& y = driven[table.firstOf[d]][size_t(s)];
      for (const Cube& c : y.on)
        if (!CoversCube(given1[d], c)) {
          rest[c].first |= uint64_t{1} << d;
          rest[c].second |= uint64_t{1} << d;
        }
      for (const Cube& c : y.off)
        if (!CoversCube(given0[d], c)) rest[c].second |= uint64_t{1} << d;
    }
    for (const auto& [c, vc] : rest) add(s, kNoState, c, vc.first, vc.second);
    if (table.transitions.size() > kMaxPieces) {
      why = "its table splits into too many pieces";
      return std::nullopt;
    }
  }
  return table;
}

}  // namespace

// The module is only read: gates are mapped on a clone, and the result names the absorbed cells
// and lists the bits to connect. A nullopt return comes with the reason in why.
std::optional<AbsorbedFsm> AbsorbFsm(RTLIL::Module* module, Cell* cell, const FsmData& fsm,
                                     std::string& why) {
  const int64_t states = static_cast<int64_t>(fsm.state_table.size());
  if (states < 1 || states > kMachineMaxStates ||
      MinimumCodeBits(int32_t(states)) > kMachineMaxBits) {
    why = "too many states";
    return std::nullopt;
  }
  const Netlist net(module);
  const SigSpec ctrlIn = net.Map(cell->getPort(ID::CTRL_IN));
  const SigSpec ctrlOut = net.Map(cell->getPort(ID::CTRL_OUT));
  // Outputs that only the state decides (its decodes) may reach the
  // control inputs: they are fixed in each state before the inputs are.
  const int ctrlOutWidth = GetSize(ctrlOut);
  // Sm marks a state whose rows have not been seen; a state without rows keeps it, and the output
  // is then unknown there.
  std::vector<std::vector<RTLIL::State>> moore(
      static_cast<size_t>(ctrlOutWidth),
      std::vector<RTLIL::State>(static_cast<size_t>(states), RTLIL::State::Sm));
  std::vector<bool> isMoore(static_cast<size_t>(ctrlOutWidth), true);
  for (const auto& tr : fsm.transition_table) {
    if (tr.state_in < 0 || tr.state_in >= states) continue;
    for (int k = 0; k < ctrlOutWidth; ++k) {
      const RTLIL::State b = tr.ctrl_out.bits.at(static_cast<size_t>(k));
      RTLIL::State& v = moore[static_cast<size_t>(k)][static_cast<size_t>(tr.state_in)];
      // An output is decided by the state alone if the rows of each state agree on a 0 or a 1.
      // Rows giving 1, 1 in one state and 0, 0 in another pass; 1, 0 within a state fails, and so
      // does an unspecified value.
      if ((b != RTLIL::State::S0 && b != RTLIL::State::S1) || (v != RTLIL::State::Sm && v != b))
        isMoore[static_cast<size_t>(k)] = false;
      v = b;
    }
  }
  SigSpec mealy;
  pool<SigBit> given;
  for (int k = 0; k < ctrlOutWidth; ++k) {
    if (ctrlOut[k].wire == nullptr) continue;
    if (isMoore[static_cast<size_t>(k)])
      given.insert(ctrlOut[k]);
    else
      mealy.append(ctrlOut[k]);
  }
  // The bits reached from outputs that also depend on the control inputs. A control input among
  // them would have to be known before the row that decides it, so the FSM is refused below.
  const pool<SigBit> dependent = net.Dependent(mealy);
  // Few leaves: every point is evaluated. More: the cones are read as sums
  // of cubes, which only a machine's input limit bounds.
  bool wide = false;
  auto fits = [&](size_t n) {
    if (wide) return n <= static_cast<size_t>(kMachineMaxInputs);
    return n <= static_cast<size_t>(kMaxLeaves) && (states << n) <= kMaxPoints;
  };
  Leaves leaves;
  pool<Cell*> region;
  std::set<Cell*, CellByName> absorbed;
  // Runs at most twice, first under the point limit and then, if even the control inputs alone do
  // not fit, under the machine's input limit. The sets are cleared because the wider limit can let
  // cones through that were cut short before.
  for (;;) {
    // The largest leaf count that fits. For 100 states it is 13: 100 << 13 is 819200, while 100 <<
    // 14 passes 1048576.
    size_t limit = wide ? static_cast<size_t>(kMachineMaxInputs) : kMaxLeaves;
    while (limit > 0 && !fits(limit)) --limit;
    leaves.clear();
    region.clear();
    absorbed.clear();

    // Each control input by its cone while the leaves fit, else as itself.
    for (const SigBit& b : ctrlIn) {
      if (b.wire == nullptr) continue;
      if (dependent.count(b)) {
        why = std::string("the control input ") + log_signal(b) + " depends on its outputs";
        return std::nullopt;
      }
      // Works on copies, so a cone that fails leaves no trace and the control input itself becomes
      // the leaf.
      Leaves more = leaves;
      pool<Cell*> cone;
      if (net.Cone(b, dependent, given, more, cone, limit)) {
        leaves = std::move(more);
        for (Cell* c : cone) region.insert(c);
      } else {
        leaves.insert(b);
      }
    }
    if (!fits(leaves.size())) {
      if (!wide) {
        wide = true;
        continue;
      }
      why = stringf("its control inputs come from %d signals, more than %d",
                    static_cast<int>(leaves.size()), kMachineMaxInputs);
      return std::nullopt;
    }

    // Cells that read the FSM's outputs (or what it drives) and otherwise
    // signals of few leaves.
    pool<SigBit> inside;
    for (const SigBit& b : ctrlOut)
      if (b.wire != nullptr) inside.insert(b);
    std::set<Cell*, CellByName> queue;
    auto push = [&](const SigBit& b) {
      for (Cell* r : net.Readers(b))
        if (r != cell && net.Combinational(r) && !absorbed.count(r)) queue.insert(r);
    };
    for (const SigBit& b : inside) push(b);
    while (!queue.empty()) {
      Cell* c = *queue.begin();
      queue.erase(queue.begin());
      Leaves more = leaves;
      pool<Cell*> cone;
      bool ok = true;
      // Each input must be inside already or have a cone within the limit. A bit that depends on
      // the FSM's outputs through a cell not yet absorbed fails in Cone, so this cell is passed
      // over for now; it is queued again when that bit comes inside.
      for (const SigBit& b : net.Bits(c, false))
        if (!inside.count(b) && !net.Cone(b, dependent, given, more, cone, limit)) {
          ok = false;
          break;
        }
      if (!ok || !fits(more.size())) continue;
      absorbed.insert(c);
      // Leaves are taken over only once the whole cell is accepted, so a refused cell does not use
      // up the limit.
      leaves = std::move(more);
      for (Cell* x : cone) region.insert(x);
      for (const SigBit& y : net.Bits(c, true))
        if (inside.insert(y).second) push(y);
    }
    break;
  }

  // What the rest of the module reads of it.
  std::vector<SigBit> driven;
  pool<SigBit> drivenSet;
  auto consider = [&](const SigBit& b) {
    if (b.wire == nullptr || drivenSet.count(b)) return;
    bool outside = net.ReadByPort(b);
    // Reads by the FSM cell and by absorbed cells do not count. A cell that was only walked
    // through as part of a cone is not absorbed, so its reads keep the bit among the outputs.
    for (Cell* r : net.Readers(b)) outside = outside || (r != cell && !absorbed.count(r));
    if (!outside) return;
    driven.push_back(b);
    drivenSet.insert(b);
  };
  // The FSM's own outputs come first, then those of the absorbed cells by cell name;
  // result.outputs and outputOf follow this order.
  for (const SigBit& b : ctrlOut) consider(b);
  for (Cell* c : absorbed)
    for (const SigBit& b : net.Bits(c, true)) consider(b);
  if (static_cast<int32_t>(driven.size()) > kMaxDrivenBits) {
    why = stringf("it drives %d bits", static_cast<int>(driven.size()));
    return std::nullopt;
  }

  // The cones as gates, on a copy that holds nothing else.
  auto scratch = std::make_unique<RTLIL::Design>();
  RTLIL::Module* copy = module->clone();
  // The scratch design owns the clone from here on and frees it on each return.
  scratch->add(copy);
  {
    // Matched by name because the sets hold cells of the original module, not of the clone. The
    // FSM cell is dropped as well; its outputs get their values through fixed slots.
    pool<RTLIL::IdString> keep;
    for (Cell* c : region) keep.insert(c->name);
    for (Cell* c : absorbed) keep.insert(c->name);
    std::vector<Cell*> drop;
    for (auto c : copy->cells())
      if (!keep.count(c->name)) drop.push_back(c);
    for (Cell* c : drop) copy->remove(c);
  }
  // Breaks word-level cells into the one-bit gates that Program reads, so it must come before
  // Program is built.
  Pass::call(scratch.get(), "tee -q techmap");
  Program program(copy);
  if (!program.Unevaluable().empty()) {
    why = "a cell of type " + program.Unevaluable() + " on the way";
    return std::nullopt;
  }
  const std::vector<SigBit> leafBits(leaves.begin(), leaves.end());
  const int32_t inputs = static_cast<int32_t>(leafBits.size());
  for (const SigBit& b : leafBits) program.Fixed(b);  // slots 3 .. 3 + inputs - 1
  // Fixed before any Slot call, so that walks end at the FSM's outputs; -1 stands for an output
  // tied to a constant.
  std::vector<int32_t> outSlot;
  for (const SigBit& b : ctrlOut) outSlot.push_back(b.wire == nullptr ? -1 : program.Fixed(b));
  std::vector<int32_t> inSlot;
  for (const SigBit& b : ctrlIn) {
    const auto s = program.Slot(b);
    if (!s) {
      why = "a combinational loop";
      return std::nullopt;
    }
    inSlot.push_back(*s);
  }
  // The ops listed so far are all that the control inputs need. They run before the rows are
  // matched, the later ones after the outputs are set.
  const size_t inputOps = program.Ops().size();
  std::vector<int32_t> drivenSlot;
  for (const SigBit& b : driven) {
    const auto s = program.Slot(b);
    if (!s) {
      why = "a combinational loop";
      return std::nullopt;
    }
    drivenSlot.push_back(*s);
  }
  const std::vector<Op>& ops = program.Ops();
  auto finish = [&](AbsorbedFsm& result, const std::vector<size_t>& firstOf) {
    Machine& m = result.converted.machine;
    for (const auto& code : fsm.state_table) m.stateNames.push_back(code.as_string());
    m.resetState = fsm.reset_state >= 0 && fsm.reset_state < states ? fsm.reset_state : kNoState;
    m.inputCount = inputs;
    // Names go from the highest input down, while result.inputs below starts with input 0, the
    // lowest bit of a point.
    for (int32_t i = inputs - 1; i >= 0; --i)
      m.inputNames.push_back(log_signal(leafBits[size_t(i)]));
    m.outputCount = static_cast<int32_t>(firstOf.size());
    for (size_t o : firstOf) m.outputNames.push_back(log_signal(driven[o]));
    for (const SigBit& b : leafBits) result.inputs.append(b);
    for (const SigBit& b : driven) result.outputs.append(b);
    for (Cell* c : absorbed) result.cells.push_back(c->name);
  };
  if (wide) {
    Symbolic symbolic(SymbolicInput{fsm, static_cast<int32_t>(states), inputs, ops, inputOps,
                                    program.Slots(), inSlot, outSlot, isMoore, moore, drivenSlot});
    std::optional<SymbolicTable> table = symbolic.Run(why);
    if (!table) return std::nullopt;
    AbsorbedFsm result;
    result.asCubes = true;
    result.converted.outputOf = std::move(table->outputOf);
    result.converted.machine.transitions = std::move(table->transitions);
    finish(result, table->firstOf);
    return result;
  }

  // Every state at every point.
  const int64_t points = int64_t{1} << inputs;
  // With 3 leaves there are 8 points in a single chunk and the mask is 0xFF; with 8 leaves there
  // are 256 points in 4 full chunks.
  const int64_t chunks = std::max<int64_t>(1, points >> 6);
  const uint64_t chunkMask = points >= 64 ? ~uint64_t{0} : (uint64_t{1} << points) - 1;
  std::vector<std::vector<size_t>> rowsOf(static_cast<size_t>(states));
  for (size_t r = 0; r < fsm.transition_table.size(); ++r) {
    const int s = fsm.transition_table[r].state_in;
    if (s >= 0 && s < states) rowsOf[static_cast<size_t>(s)].push_back(r);
  }
  // An input no row looks at may be unknown without harm.
  std::vector<bool> usedInput(inSlot.size(), false);
  for (const auto& tr : fsm.transition_table)
    for (size_t j = 0; j < inSlot.size(); ++j) {
      const RTLIL::State b = tr.ctrl_in.bits.at(j);
      if (b == RTLIL::State::S0 || b == RTLIL::State::S1) usedInput[j] = true;
    }
  const size_t outs = driven.size();
  // Next state per state and point, -1 where there is none or the rows disagree.
  std::vector<int16_t> to(static_cast<size_t>(states * points), -1);
  std::vector<uint64_t> dVal(outs * static_cast<size_t>(states * chunks)),
      dKn(outs * static_cast<size_t>(states * chunks));
  // The words of one output lie together, state by state, so its whole column runs from at(o, 0,
  // 0) up to at(o + 1, 0, 0).
  auto at = [&](size_t o, int64_t s, int64_t c) {
    return (o * static_cast<size_t>(states) + static_cast<size_t>(s)) *
               static_cast<size_t>(chunks) +
           static_cast<size_t>(c);
  };
  Words w;
  w.val.assign(static_cast<size_t>(program.Slots()), 0);
  w.kn.assign(static_cast<size_t>(program.Slots()), 0);
  w.val[Program::kOne] = ~uint64_t{0};
  w.kn[Program::kZero] = w.kn[Program::kOne] = ~uint64_t{0};
  // Bit p of pattern i is bit i of p. Leaves from 6 on are constant within a chunk: point 70 is
  // bit 6 of chunk 1, so leaf 6 reads 1 there, and leaves 1 and 2 take their 1 from the patterns.
  static constexpr uint64_t kPattern[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull,
                                           0xF0F0F0F0F0F0F0F0ull, 0xFF00FF00FF00FF00ull,
                                           0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};
  std::vector<uint64_t> any0(static_cast<size_t>(ctrlOutWidth)), any1(any0.size());
  std::vector<int16_t> here(64);
  for (int64_t c = 0; c < chunks; ++c) {
    for (int32_t i = 0; i < inputs; ++i) {
      const uint64_t word = i < 6 ? kPattern[i] : ((c >> (i - 6)) & 1 ? ~uint64_t{0} : 0);
      w.val[static_cast<size_t>(3 + i)] = word;
      w.kn[static_cast<size_t>(3 + i)] = ~uint64_t{0};
    }
    for (int64_t s = 0; s < states; ++s) {
      for (int k = 0; k < ctrlOutWidth; ++k) {
        const int32_t slot = outSlot[static_cast<size_t>(k)];
        if (slot < 0 || !isMoore[static_cast<size_t>(k)]) continue;
        const RTLIL::State v = moore[static_cast<size_t>(k)][static_cast<size_t>(s)];
        w.kn[static_cast<size_t>(slot)] = v == RTLIL::State::Sm ? 0 : ~uint64_t{0};
        w.val[static_cast<size_t>(slot)] = v == RTLIL::State::S1 ? ~uint64_t{0} : 0;
      }
      w.Run(ops, 0, inputOps);
      uint64_t unknown = 0;
      for (size_t j = 0; j < inSlot.size(); ++j)
        if (usedInput[j]) unknown |= ~w.kn[static_cast<size_t>(inSlot[j])];
      // Drops the bits past the last point and the points at which a tested control input is
      // unknown.
      const uint64_t live = chunkMask & ~unknown;
      // -2 means that no row has matched the point yet, as distinct from -1 for a conflict, which
      // later rows cannot undo.
      std::fill(here.begin(), here.end(), int16_t{-2});
      std::fill(any0.begin(), any0.end(), 0);
      std::fill(any1.begin(), any1.end(), 0);
      for (size_t r : rowsOf[static_cast<size_t>(s)]) {
        const auto& tr = fsm.transition_table[r];
        uint64_t match = live;
        for (int j = 0; j < GetSize(ctrlIn) && match != 0; ++j) {
          const RTLIL::State b = tr.ctrl_in.bits.at(static_cast<size_t>(j));
          const uint64_t v = w.val[static_cast<size_t>(inSlot[static_cast<size_t>(j)])];
          if (b == RTLIL::State::S1) match &= v;
          if (b == RTLIL::State::S0) match &= ~v;
        }
        if (match == 0) continue;
        if (tr.state_out >= 0 && tr.state_out < states)
          for (uint64_t m = match; m != 0; m &= m - 1) {
            int16_t& t = here[static_cast<size_t>(__builtin_ctzll(m))];
            if (t == -2)
              t = static_cast<int16_t>(tr.state_out);
            else if (t != tr.state_out)
              t = -1;  // rows that disagree: no care
          }
        for (int k = 0; k < ctrlOutWidth; ++k) {
          const RTLIL::State b = tr.ctrl_out.bits.at(static_cast<size_t>(k));
          if (b == RTLIL::State::S1) any1[static_cast<size_t>(k)] |= match;
          if (b == RTLIL::State::S0) any0[static_cast<size_t>(k)] |= match;
        }
      }
      for (int k = 0; k < ctrlOutWidth; ++k) {
        const int32_t slot = outSlot[static_cast<size_t>(k)];
        if (slot < 0) continue;
        // Known where the matching rows ask for exactly one of 0 and 1; at points with both or
        // neither, the output stays unknown.
        const uint64_t known = any0[static_cast<size_t>(k)] ^ any1[static_cast<size_t>(k)];
        w.kn[static_cast<size_t>(slot)] = known;
        w.val[static_cast<size_t>(slot)] = any1[static_cast<size_t>(k)] & known;
      }
      w.Run(ops, inputOps, ops.size());
      const int64_t width = std::min<int64_t>(points, 64);
      for (int64_t p = 0; p < width; ++p) {
        const int16_t t = here[static_cast<size_t>(p)];
        to[static_cast<size_t>(s * points + c * 64 + p)] = t < 0 ? int16_t{-1} : t;
      }
      for (size_t o = 0; o < outs; ++o) {
        const size_t slot = static_cast<size_t>(drivenSlot[o]);
        dKn[at(o, s, c)] = w.kn[slot] & live;
        dVal[at(o, s, c)] = w.val[slot] & live;
      }
    }
  }

  // Driven bits of equal columns are one output.
  AbsorbedFsm result;
  FsmMachine& converted = result.converted;
  std::map<std::vector<uint64_t>, int32_t> columns;
  std::vector<size_t> firstOf;
  for (size_t o = 0; o < outs; ++o) {
    // The column holds the known bits followed by the values, so two outputs merge only if they
    // are also unknown at the same points.
    std::vector<uint64_t> column(dKn.begin() + static_cast<std::ptrdiff_t>(at(o, 0, 0)),
                                 dKn.begin() + static_cast<std::ptrdiff_t>(at(o + 1, 0, 0)));
    column.insert(column.end(), dVal.begin() + static_cast<std::ptrdiff_t>(at(o, 0, 0)),
                  dVal.begin() + static_cast<std::ptrdiff_t>(at(o + 1, 0, 0)));
    auto [it, added] = columns.emplace(std::move(column), static_cast<int32_t>(firstOf.size()));
    if (added) firstOf.push_back(o);
    converted.outputOf.push_back(it->second);
  }
  if (firstOf.size() > static_cast<size_t>(kMachineMaxOutputs)) {
    why = stringf("%d distinct outputs", static_cast<int>(firstOf.size()));
    return std::nullopt;
  }

  finish(result, firstOf);
  Machine& m = converted.machine;

  // Per state, the points cut into cubes of one response each.
  std::vector<Response> resp(static_cast<size_t>(points));
  int32_t line = 0;
  for (int64_t s = 0; s < states; ++s) {
    for (int64_t p = 0; p < points; ++p) {
      Response& r = resp[static_cast<size_t>(p)];
      const int16_t t = to[static_cast<size_t>(s * points + p)];
      r.to = t < 0 ? kNoState : t;
      r.value = r.care = 0;
      for (size_t d = 0; d < firstOf.size(); ++d) {
        const size_t word = at(firstOf[d], s, p >> 6);
        const uint64_t bit = uint64_t{1} << (p & 63);
        if ((dKn[word] & bit) == 0) continue;
        r.care |= uint64_t{1} << d;
        if (dVal[word] & bit) r.value |= uint64_t{1} << d;
      }
    }
    // Each entry is a block of 2^k points starting at a multiple of 2^k. A mixed block is halved
    // at its highest free bit, and a single point is uniform by itself, so the splitting ends.
    std::vector<std::pair<int64_t, int32_t>> work = {{0, inputs}};  // first point, free bits
    while (!work.empty()) {
      const auto [lo, k] = work.back();
      work.pop_back();
      const int64_t size = int64_t{1} << k;
      const Response& first = resp[static_cast<size_t>(lo)];
      bool same = true;
      for (int64_t p = lo + 1; p < lo + size && same; ++p)
        same = resp[static_cast<size_t>(p)] == first;
      if (!same) {
        // The upper half goes on the stack first, so the lower is handled first and the lines come
        // out in ascending point order.
        work.push_back({lo + size / 2, k - 1});
        work.push_back({lo, k - 1});
        continue;
      }
      // A block with neither a next state nor a known output says nothing and gets no line.
      if (first.to == kNoState && first.care == 0) continue;
      Transition t;
      t.from = static_cast<int32_t>(s);
      t.to = first.to;
      // The fixed bits are those above the block. For 3 inputs and points 4 to 7, size is 4, care
      // is 7 & ~3 = 4 and value is 4: the top input at 1, the others free.
      t.input.care = static_cast<uint32_t>((points - 1) & ~(size - 1));
      t.input.value = static_cast<uint32_t>(lo) & t.input.care;
      t.outputValue = first.value;
      t.outputCare = first.care;
      t.line = ++line;
      m.transitions.push_back(t);
      if (m.transitions.size() > kMaxPieces) {
        why = "its table splits into too many pieces";
        return std::nullopt;
      }
    }
  }

  return result;
}

}  // namespace ormelo::yosys

// The ormelo_recode pass: Ormelo's optimum state codes for the $fsm cells
// that fsm_extract made, in place of fsm_recode.

#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "kernel/yosys.h"
#include "optimum/encoding_search.h"
#include "passes/fsm/fsmdata.h"
#include "states/state_minimisation.h"
#include "yosys/fsm_logic.h"
#include "yosys/fsm_machine.h"
#include "yosys/state_wire_guard.h"

// Gives each selected $fsm cell new state codes in place. The pass reads its options once and
// hands every $fsm cell to Recode, which turns the cell's table into an Ormelo machine, searches
// for its best codes, may try a machine of fewer states as well, logs one line and writes the
// winner back. The cell is written only at the end of Recode, so each early return leaves it
// untouched. The map outputOf, from control output to machine output, links the two forms wherever
// a table is rebuilt or read back.
USING_YOSYS_NAMESPACE
PRIVATE_NAMESPACE_BEGIN

using ormelo::EncodingOptions;
using ormelo::EncodingResult;
using ormelo::kNoState;
using ormelo::yosys::CodeText;
using ormelo::yosys::EncodingFromFsm;
using ormelo::yosys::FsmMachine;
using ormelo::yosys::MachineFromFsm;
using ormelo::yosys::StateWireGuard;
using ormelo::yosys::WriteEncoding;

// Name i belongs to bit i of the signal, the same numbering that the control bits of a transition
// use.
std::vector<std::string> SignalNames(const RTLIL::SigSpec& sig) {
  std::vector<std::string> names;
  for (int i = 0; i < GetSize(sig); ++i) names.push_back(log_signal(sig[i]));
  return names;
}

// Yosys's codes as Ormelo scores them, when they are plain 0/1 codes of at
// most eight bits; the reset state need not have the zero code here.
std::optional<EncodingResult> CostOfCurrentCodes(const FsmData& fsm, const ormelo::Machine& machine,
                                                 const EncodingOptions& options) {
  const std::optional<ormelo::Encoding> current = EncodingFromFsm(fsm);
  if (!current) return std::nullopt;
  ormelo::Machine open = machine;
  open.resetState = kNoState;
  // Only the kind is carried over. The caller's limits, threads and cost figure stay at their
  // defaults, since they steer a search and here one given encoding is scored.
  EncodingOptions costOptions;
  costOptions.kind = options.kind;
  try {
    return ormelo::CostEncoding(open, *current, costOptions);
  } catch (const std::exception& e) {
    // A failure here costs only the "before" figures: Recode prints n/a for them and still
    // installs the new codes.
    log_warning("Ormelo could not score the current codes: %s\n", e.what());
    return std::nullopt;
  }
}

// The cell's transition table for a machine made from its own, with the
// machine's states as the cell's: outputOf as MachineFromFsm gave it.
FsmData CellFor(const FsmData& given, const ormelo::Machine& m,
                const std::vector<int32_t>& outputOf) {
  FsmData fsm;
  fsm.num_inputs = given.num_inputs;
  fsm.num_outputs = given.num_outputs;
  fsm.state_bits = given.state_bits;
  fsm.reset_state = m.resetState;
  // One row per state of m, all zero for now and still of the old width. WriteEncoding puts the
  // real codes in later, so until then only the number of rows means anything.
  fsm.state_table.assign(static_cast<size_t>(m.StateCount()), RTLIL::Const(0, given.state_bits));
  for (const ormelo::Transition& t : m.transitions) {
    FsmData::transition_t tr;
    tr.state_in = t.from;
    // An open next state is -1 in the cell's table. ReadBack turns any negative value back into
    // kNoState.
    tr.state_out = t.to == kNoState ? -1 : t.to;
    // Every input starts as "any value" and only the bits in the care mask are overwritten. With
    // three inputs, care 101 and value 001 (binary), bit 0 becomes 1, bit 1 stays open and bit 2
    // becomes 0.
    tr.ctrl_in = RTLIL::Const(RTLIL::State::Sa, given.num_inputs);
    for (int32_t i = 0; i < given.num_inputs; ++i)
      if ((t.input.care >> i) & 1)
        tr.ctrl_in.bits[static_cast<size_t>(i)] =
            (t.input.value >> i) & 1 ? RTLIL::State::S1 : RTLIL::State::S0;
    // Outputs start undefined, and one machine output may fill several control outputs. With
    // outputOf {0, 1, 0}, outputCare 01 and outputValue 01, control outputs 0 and 2 become 1 while
    // output 1 stays x.
    tr.ctrl_out = RTLIL::Const(RTLIL::State::Sx, given.num_outputs);
    for (int32_t k = 0; k < given.num_outputs; ++k) {
      const int32_t o = outputOf[static_cast<size_t>(k)];
      if ((t.outputCare >> o) & 1)
        tr.ctrl_out.bits[static_cast<size_t>(k)] =
            (t.outputValue >> o) & 1 ? RTLIL::State::S1 : RTLIL::State::S0;
    }
    fsm.transition_table.push_back(tr);
  }
  return fsm;
}

// The cell's rows read back as they stand, each output of the machine from
// the first control output that stands for it: what fsm_map will build.
ormelo::Machine ReadBack(const FsmData& fsm, const ormelo::Machine& like,
                         const std::vector<int32_t>& outputOf) {
  // The copy keeps what the two machines must share, such as the output count. States, transitions
  // and the reset state are then taken from the cell alone, so that a mistake in writing the cell
  // is not hidden.
  ormelo::Machine m = like;
  m.transitions.clear();
  m.stateNames.assign(fsm.state_table.size(), "");
  for (size_t s = 0; s < fsm.state_table.size(); ++s) m.stateNames[s] = std::to_string(s);
  m.resetState = fsm.reset_state;
  for (const auto& tr : fsm.transition_table) {
    ormelo::Transition t;
    t.from = tr.state_in;
    t.to = tr.state_out < 0 ? kNoState : tr.state_out;
    for (int32_t i = 0; i < fsm.num_inputs; ++i) {
      const RTLIL::State b = tr.ctrl_in.bits.at(static_cast<size_t>(i));
      // Anything but a plain 0 or 1 leaves both the care and the value bit clear, so a value bit
      // is never set without its care bit.
      if (b != RTLIL::State::S0 && b != RTLIL::State::S1) continue;
      // The input masks have 32 bits and the output masks 64, so the shifts need i below 32 and o
      // below 64. These are the limits the help text gives for a machine that is taken.
      t.input.care |= uint32_t{1} << i;
      if (b == RTLIL::State::S1) t.input.value |= uint32_t{1} << i;
    }
    // Starts afresh for each transition, so that the first control output decides for its machine
    // output. With outputOf {0, 1, 0}, control output 2 is skipped because output 0 already stands
    // for the same function.
    std::vector<bool> seen(static_cast<size_t>(like.outputCount), false);
    for (int32_t k = 0; k < fsm.num_outputs; ++k) {
      const int32_t o = outputOf[static_cast<size_t>(k)];
      if (seen[static_cast<size_t>(o)]) continue;
      seen[static_cast<size_t>(o)] = true;
      const RTLIL::State b = tr.ctrl_out.bits.at(static_cast<size_t>(k));
      if (b != RTLIL::State::S0 && b != RTLIL::State::S1) continue;
      t.outputCare |= uint64_t{1} << o;
      if (b == RTLIL::State::S1) t.outputValue |= uint64_t{1} << o;
    }
    m.transitions.push_back(t);
  }
  return m;
}

// The best encoding of the machine with its reset state at code 0, or
// nullopt (with a warning where the search failed its own check).
std::optional<EncodingResult> Encode(const ormelo::Machine& machine, const EncodingOptions& base,
                                     const std::string& where) {
  // The reset state is set from the machine at hand and not from the caller's options, because a
  // minimised machine numbers its states anew.
  EncodingOptions options = base;
  options.resetState = machine.resetState;
  std::optional<EncodingResult> result;
  try {
    // An exception ends as a warning and an empty result, so trouble with one machine does not
    // stop the work on the other cells.
    result = ormelo::FindBestEncoding(machine, options);
  } catch (const std::exception& e) {
    log_warning("%s: left as Yosys found it: Ormelo's search failed its own check: %s\n",
                where.c_str(), e.what());
    return std::nullopt;
  }
  // The order of the tests matters: the result must exist before it is checked, and the encoding
  // must be valid before the reset state is used as an index into its codes. A result that fails
  // here is dropped without a warning.
  if (!result || !ormelo::IsValidEncoding(machine, result->encoding) ||
      (machine.resetState != kNoState &&
       result->encoding.codes[static_cast<size_t>(machine.resetState)] != 0))
    return std::nullopt;
  return result;
}

// Strictly cheaper, so equal encodings are not cheaper either way round. Minimise relies on this
// to keep the first of equals, and Recode to prefer the merged machine on a tie. Under PlaTerms, 5
// terms beat 6 whatever the literals, and 5 against 5 is settled by the cost.
bool Cheaper(const EncodingResult& a, const EncodingResult& b, ormelo::CostFigure figure) {
  if (figure == ormelo::CostFigure::PlaTerms && a.plaTerms != b.plaTerms)
    return a.plaTerms < b.plaTerms;
  return a.cost < b.cost;
}

// The machine of fewest states from where the register starts, with its
// encoding, as the cell it becomes (its codes still to be written), and per
// state of the cell the state it became. `text` says what happened, for
// the log line.
struct Fewer {
  ormelo::Machine machine;
  EncodingResult result;
  // Indexed by the state numbers of the given cell, while the codes in result are indexed by the
  // merged ones. An entry may be kNoState, for a state the reset cannot reach, and must be tested
  // before it is used as an index.
  std::vector<int32_t> stateOf;
  FsmData fsm;
};

// Up to this many states the minimum machines' encodings are mostly proven
// in a fraction of a second, and differ widely: each is tried, as
// ormelo-solve --minimise-states does.
constexpr int32_t kAlternativesUpTo = 8;
// Each machine tried takes an encoding search of its own at the full effort, so raising this
// number can lengthen a run a great deal.
constexpr int32_t kAlternatives = 64;

// Returns nothing when there is no start state, no smaller machine to use, no encoding for one, or
// a difference in the written table. The caller then keeps the given machine, and text carries the
// reason into its log line.
std::optional<Fewer> Minimise(const ormelo::Machine& machine, const FsmData& fsm,
                              const std::vector<int32_t>& outputOf, const EncodingOptions& options,
                              const std::string& where, std::string& text) {
  int32_t start = machine.resetState;
  // With no reset state recorded in the cell, a synchronous reset found in the transitions serves
  // as the start. The machine itself is not changed by this.
  if (start == kNoState) start = ormelo::yosys::FindSyncReset(machine).state;
  if (start == kNoState) {
    text = "; not minimised: no reset state to start from";
    return std::nullopt;
  }
  ormelo::StateMinimisationOptions minimise;
  minimise.start = start;
  // The quarter is on top of the time for encoding: a limit of 60 seconds gives 15 here. Without a
  // limit the value is 0 and stays 0.
  minimise.timeLimitSeconds = options.timeLimitSeconds / 4;
  minimise.stop = options.stop;
  minimise.threads = options.threads;
  // Scales the state search in step with -effort: the default effort gives the standard budget,
  // apart from any rounding, and twice the effort twice as much. Dividing first keeps the
  // intermediate value small.
  minimise.workBudget = ormelo::kStateWorkBudget / ormelo::kDefaultEffort * options.effort;
  minimise.alternatives = kAlternatives;
  minimise.largerUpTo = kAlternativesUpTo;
  std::optional<ormelo::StateMinimisation> found =
      ormelo::yosys::MinimiseForLog(machine, minimise, text);
  if (!found) return std::nullopt;
  // The cheapest, ties to the first: the fewest states come first. Under a
  // time limit those after the first share one.
  const size_t tries = found->statesAfter <= kAlternativesUpTo ? found->machines.size() : size_t{1};
  std::optional<EncodingResult> best;
  size_t chosen = 0;
  for (size_t i = 0; i < tries; ++i) {
    // The first machine has the whole time limit, and the others divide one more between them.
    // With 60 seconds and 5 machines, the first may take 60 and the other four 15 each, 120 in
    // all. The divisor cannot be zero, as i > 0 means at least two tries.
    EncodingOptions share = options;
    if (i > 0 && options.timeLimitSeconds > 0)
      share.timeLimitSeconds = options.timeLimitSeconds / static_cast<double>(tries - 1);
    const std::optional<EncodingResult> r = Encode(found->machines[i].machine, share, where);
    // A machine without an encoding is passed over, and the loop goes on with the next.
    if (r && (!best || Cheaper(*r, *best, options.figure))) {
      best = r;
      chosen = i;
    }
  }
  if (!best) {
    text += ", not used: Ormelo found no encoding for it";
    return std::nullopt;
  }
  if (tries > 1) text += stringf(", the cheapest of %d machines", static_cast<int>(tries));
  const ormelo::MinimisedMachine& kept = found->machines[chosen];
  if (kept.machine.StateCount() > found->statesAfter)
    text += stringf(", kept one of %d states", kept.machine.StateCount());
  // The values must follow the order in which Fewer declares its members. The machine and its
  // state map are copied, because kept refers into found, which ends with this function.
  Fewer fewer{kept.machine, *best, kept.stateClass, CellFor(fsm, kept.machine, outputOf)};
  // What fsm_map is given is checked, not only the machine it came from.
  const std::string difference = ormelo::BehaviourDifference(
      machine, start, ReadBack(fewer.fsm, machine, outputOf), fewer.fsm.reset_state);
  // An empty string means no difference was found between the given machine from start and the
  // cell from its own reset state. The cell's codes are still all zero at this point, which does
  // no harm, as ReadBack goes by row numbers and never reads them.
  if (!difference.empty()) {
    text += stringf(", not used: the cell written from it differs (%s)", difference.c_str());
    return std::nullopt;
  }
  return fewer;
}

void Recode(RTLIL::Module* module, RTLIL::Cell* cell, const EncodingOptions& base,
            bool minimiseStates, StateWireGuard& guard) {
  const std::string fsmName = log_id(cell->parameters[ID::NAME].decode_string());
  const std::string where =
      stringf("FSM %s.%s (%s)", log_id(module), fsmName.c_str(), log_id(cell));
  // An empty attribute counts as 'auto'. A cell this pass has recoded carries 'user', so a second
  // run stops here and leaves it alone.
  const std::string encodingAttr = cell->get_string_attribute(ID::fsm_encoding);
  if (!encodingAttr.empty() && encodingAttr != "auto") {
    log("%s: left as it is: its fsm_encoding is `%s'.\n", where.c_str(), encodingAttr.c_str());
    return;
  }

  FsmData fsm;
  fsm.copy_from_cell(cell);
  const FsmMachine converted = MachineFromFsm(fsm, SignalNames(cell->getPort(ID::CTRL_IN)),
                                              SignalNames(cell->getPort(ID::CTRL_OUT)));
  const std::string shape = stringf("%d states, %d inputs, %d outputs", GetSize(fsm.state_table),
                                    fsm.num_inputs, fsm.num_outputs);
  // A refusal text means the converted machine is not to be used, so this test has to come before
  // anything reads it.
  if (!converted.refusal.empty()) {
    log("%s: %s; left as Yosys found it: %s.\n", where.c_str(), shape.c_str(),
        converted.refusal.c_str());
    return;
  }
  const ormelo::Machine& machine = converted.machine;

  const EncodingOptions& options = base;
  // The given machine is encoded first even when states are to be merged: its result is both the
  // fallback and the price the merged machine has to meet. If it has no encoding, merging is not
  // tried.
  std::optional<EncodingResult> result = Encode(machine, options, where);
  if (!result) {
    log("%s: %s; left as Yosys found it: Ormelo found no encoding for it.\n", where.c_str(),
        shape.c_str());
    return;
  }
  std::string minimisedText;
  std::optional<Fewer> fewer;
  if (minimiseStates)
    fewer = Minimise(machine, fsm, converted.outputOf, options, where, minimisedText);
  // Merged states lose don't-cares: the given machine stays where it costs
  // less.
  if (fewer && !Cheaper(*result, fewer->result, options.figure)) {
    // A tie goes to the merged machine: 20 literals against 20 adopts it, 21 against 20 does not.
    // From here on result and fewer belong together: while fewer is set, the codes are indexed by
    // merged states, otherwise by the cell's own.
    result = fewer->result;
  } else if (fewer) {
    minimisedText += stringf(", not used: %d literals against %d", fewer->result.cost.literals,
                             result->cost.literals);
    // Clearing this keeps that pairing true, since result still holds the given machine's codes.
    // The log loop and the write below both go by whether fewer is set.
    fewer.reset();
  }

  // Has to run before fsm is replaced further down, as the old codes are read from it.
  const std::optional<EncodingResult> before = CostOfCurrentCodes(fsm, machine, options);
  std::string codes;
  for (size_t s = 0; s < fsm.state_table.size(); ++s) {
    // Walks the old states, so merged ones are each listed with the same new code. With stateOf
    // {0, 1, 1}, states 1 and 2 both show the code of merged state 1.
    const int32_t to = fewer ? fewer->stateOf[s] : static_cast<int32_t>(s);
    if (to == kNoState) continue;  // the reset cannot reach it
    codes += codes.empty() ? "" : " ";
    codes += fsm.state_table[s].as_string();
    codes += "->";
    codes += CodeText(result->encoding.codes[static_cast<size_t>(to)], result->encoding.bits);
  }
  std::string figures = stringf("literals %s before, %d after",
                                before ? std::to_string(before->cost.literals).c_str() : "n/a",
                                result->cost.literals);
  if (options.figure == ormelo::CostFigure::PlaTerms)
    figures += stringf("; PLA terms %s before, %d after",
                       before ? std::to_string(before->plaTerms).c_str() : "n/a", result->plaTerms);
  std::string outcome;
  // A bound is named only when it is above zero, as zero tells the reader nothing. The bound on
  // PLA terms is preferred when that was the figure searched, and the one on literals is the next
  // choice.
  if (result->proven)
    outcome = "proven optimal";
  else if (result->figure == ormelo::CostFigure::PlaTerms && result->plaLowerBound > 0)
    outcome = stringf("not proven, lower bound %d PLA terms", result->plaLowerBound);
  else if (result->lowerBound.literals > 0)
    outcome = stringf("not proven, lower bound %d literals", result->lowerBound.literals);
  else
    outcome = "not proven, no lower bound";
  if (!result->exactMinimisation) outcome += " (covers not exact minima)";
  std::string distinct;
  // The counts differ when several control outputs share one machine output: five outputs that
  // stand for three functions add " (3 distinct)".
  if (machine.outputCount != fsm.num_outputs)
    distinct = stringf(" (%d distinct)", machine.outputCount);
  // The threads the search was given, to show that -j reaches them.
  log("%s: %s%s%s; codes %s; %s; %s; searched on %d thread%s.\n", where.c_str(), shape.c_str(),
      distinct.c_str(), minimisedText.c_str(), codes.c_str(), figures.c_str(), outcome.c_str(),
      result->threads, result->threads == 1 ? "" : "s");

  // The old table is given up only now, after the log line has used its codes and output count. It
  // must happen before WriteEncoding, because the codes need a table with the same states.
  if (fewer) fsm = std::move(fewer->fsm);
  WriteEncoding(fsm, result->encoding);
  fsm.copy_to_cell(cell);
  // fsm_recode leaves a cell of user codes alone.
  cell->attributes[ID::fsm_encoding] = RTLIL::Const("user");
  // Takes the name as the cell stores it, not the form made for the log, along with the new code
  // width. Coming last, it tells the guard only of cells that were in fact recoded.
  guard.Expect(module, cell->parameters[ID::NAME].decode_string(), result->encoding.bits);
}

// The single object defined with this type registers the command when it is constructed, which is
// when the plugin is loaded.
struct OrmeloRecodePass : public Pass {
  OrmeloRecodePass() : Pass("ormelo_recode", "recode FSM states with Ormelo's optimum encoding") {}

  // The default effort is printed from its constant, but the 8 states and 64 machines under
  // -minimise-states are typed into the text. Changing kAlternativesUpTo or kAlternatives means
  // changing them here too.
  void help() override {
    //   |---v---|---v---|---v---|---v---|---v---|---v---|---v---|---v---|---v---|---v---|
    log("\n");
    log("    ormelo_recode [options] [selection]\n");
    log("\n");
    log("This pass gives the states of every selected FSM cell new codes: those of\n");
    log("the encoding whose exact minimum next-state and output equations (D\n");
    log("flip-flops, one sum of products per function) cost least, found by Ormelo.\n");
    log("(For machines of many control inputs the equations are good covers rather\n");
    log("than exact minima; the log line says so.)\n");
    log("Run it in place of fsm_recode, between fsm_opt and fsm_map:\n");
    log("\n");
    log("    proc; fsm_detect; fsm_extract; fsm_opt; ormelo_recode; fsm_map; synth\n");
    log("\n");
    log("The codes have as few bits as the states need. A reset state keeps the\n");
    log("all-zero code. Codes no state uses, next states the design leaves open (x)\n");
    log("and undefined control outputs are don't-cares. Control outputs that take the\n");
    log("same values on every transition count as one function.\n");
    log("\n");
    log("One line is logged per FSM: its states, control inputs and outputs, every\n");
    log("state's old and new code, the literals of the equations under the old codes\n");
    log("and under the new ones, whether the new codes are proven optimal or, if\n");
    log("the search stopped first, the lower bound it reached, and the threads the\n");
    log("search was given.\n");
    log("\n");
    log("A cell is left as it is when its fsm_encoding attribute asks for something\n");
    log("other than 'auto', and left as Yosys found it (with the reason logged) when\n");
    log("the machine is beyond what Ormelo takes: more than 32 control inputs, more\n");
    log("than 64 distinct control outputs or more than 8 code bits.\n");
    log("\n");
    log("A recoded cell gets fsm_encoding 'user', so that fsm_recode keeps its codes,\n");
    log("and the state register fsm_map builds from it gets fsm_encoding 'none', so\n");
    log("that the fsm pass inside synth does not extract and recode it again.\n");
    log("\n");
    log("    -effort <n>\n");
    log("        the work each search may do (default: %lld); the same codes on\n",
        static_cast<long long>(ormelo::kDefaultEffort));
    log("        every run and any -j.\n");
    log("\n");
    log("    -time-limit <seconds>\n");
    log("        also stop each search after this long and take the best encoding\n");
    log("        found, which may then differ from run to run (default: none).\n");
    log("\n");
    log("    -j <threads>\n");
    log("        search with this many threads (default: 0, every core).\n");
    log("\n");
    log("    -minimise-states\n");
    log("        first merge the states no input sequence from the reset state can\n");
    log("        tell apart, into a machine of as few states as there can be, and\n");
    log("        give the cell that machine's state table when its encoding costs no\n");
    log("        more than the given machine's (the table is checked against the\n");
    log("        FSM before it is installed). Up to 8 states after merging, every\n");
    log("        machine of fewest states found (up to 64, then as many of one state\n");
    log("        more) is encoded and the cheapest kept. The log line says the states\n");
    log("        before and after, whether no machine can have fewer, and which was\n");
    log("        kept; each state of the FSM is listed with its merged state's code\n");
    log("        (one the reset cannot reach is left out). An FSM without a reset is\n");
    log("        not minimised: the register may start in any state. The search\n");
    log("        takes at most a quarter of -time-limit.\n");
    log("\n");
    log("    -cost literals|pla-terms\n");
    log("        what the search minimises: the total literals of the equations,\n");
    log("        then their products (default), or the rows of one shared\n");
    log("        multi-output cover of every function.\n");
    log("\n");
  }

  void execute(std::vector<std::string> args, RTLIL::Design* design) override {
    log_header(design, "Executing ORMELO_RECODE pass (Ormelo's state encodings).\n");
    EncodingOptions options;
    bool minimiseStates = false;
    size_t argidx;
    // An option that lacks its value, such as a final -j, matches no branch and reaches the break,
    // so extra_args gets to deal with it.
    for (argidx = 1; argidx < args.size(); argidx++) {
      const std::string& arg = args[argidx];
      const bool hasValue = argidx + 1 < args.size();
      if (arg == "-time-limit" && hasValue) {
        const std::string& value = args[++argidx];
        char* end = nullptr;
        options.timeLimitSeconds = std::strtod(value.c_str(), &end);
        // The end pointer catches trailing text, as in "10s". An empty value needs its own test,
        // because there the end pointer already stands on the closing null. Writing the comparison
        // as !(x > 0) also turns away NaN.
        if (value.empty() || *end != '\0' || !(options.timeLimitSeconds > 0))
          cmd_error(args, argidx, "expected a positive number of seconds");
        continue;
      }
      if (arg == "-effort" && hasValue) {
        const std::string& value = args[++argidx];
        char* end = nullptr;
        const long long effort = std::strtoll(value.c_str(), &end, 10);
        // A number too large for the type comes back from strtoll as the largest value, which the
        // upper bound refuses.
        if (value.empty() || *end != '\0' || effort < 1 || effort > 1000000000)
          cmd_error(args, argidx, "expected a whole number of effort from 1");
        options.effort = effort;
        continue;
      }
      if (arg == "-j" && hasValue) {
        const std::string& value = args[++argidx];
        char* end = nullptr;
        const long threads = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || threads < 0 || threads > 1024)
          cmd_error(args, argidx, "expected a thread count, 0 for every core");
        // The range check above keeps the value between 0 and 1024, so the narrowing loses
        // nothing.
        options.threads = static_cast<int32_t>(threads);
        continue;
      }
      if (arg == "-minimise-states") {
        minimiseStates = true;
        continue;
      }
      if (arg == "-cost" && hasValue) {
        const std::string& value = args[++argidx];
        if (value == "literals")
          options.figure = ormelo::CostFigure::Literals;
        else if (value == "pla-terms")
          options.figure = ormelo::CostFigure::PlaTerms;
        else
          cmd_error(args, argidx, "expected literals or pla-terms");
        continue;
      }
      break;
    }
    // Applies the remaining arguments as the selection, so it must come before selected_modules is
    // called below.
    extra_args(args, argidx, design);

    // One guard serves the whole design, and it is fetched before the first cell is changed, since
    // Recode reports each recoded register to it.
    StateWireGuard& guard = StateWireGuard::Watch(design);
    for (auto module : design->selected_modules())
      for (auto cell : module->selected_cells())
        if (cell->type == ID($fsm)) Recode(module, cell, options, minimiseStates, guard);
  }
} OrmeloRecodePass;

PRIVATE_NAMESPACE_END
